// A session bus that takes connections and never answers is told apart, in
// its bound, from one that answers and from none at all.

#include "platform/session_bus.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket at `path`. A silent one only listens: the kernel takes
// connections into its queue, as for a stopped daemon. An answering one
// reads the first words and answers as a bus refusing them does.
class Bus {
public:
    Bus(const std::string& path, bool answers) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd_, 4) != 0)
            ADD_FAILURE() << "no socket at " << path;
        if (answers)
            serving_ = std::thread([this] { serve(); });
    }
    ~Bus()
    {
        quit_ = true;
        if (serving_.joinable())
            serving_.join();
        ::close(fd_);
    }

private:
    void serve()
    {
        while (!quit_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            char words[256];
            if (::recv(client, words, sizeof words, 0) > 0)
                (void)!::send(client, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int fd_;
    std::atomic<bool> quit_{false};
    std::thread serving_;
};

TEST(SessionBus, OnlyABusThatTakesConnectionsAndNeverAnswersIsSilent)
{
    QTemporaryDir folder;
    const std::string silent = folder.filePath(QStringLiteral("silent")).toStdString();
    const std::string answering = folder.filePath(QStringLiteral("answering")).toStdString();
    Bus silentBus(silent, false);
    Bus answeringBus(answering, true);
    const struct {
        std::string address;
        bool answers;
    } cases[] = {
        {"unix:path=" + silent, false},
        {"unix:path=" + silent + ",guid=0123;unix:path=" + answering, false},
        {"unix:path=" + answering, true},
        {"unix:path=" + answering + ",guid=0123", true},
        // Nothing there, or not a unix socket: libdbus fails at once on its own.
        {"unix:path=" + folder.filePath(QStringLiteral("none")).toStdString(), true},
        {"tcp:host=localhost,port=1", true},
        {"", true},
    };
    constexpr int kBoundMs = 300;
    for (const auto& c : cases) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(c.address));
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(palquin::platform::sessionBusAnswers(kBoundMs), c.answers) << c.address;
        if (c.answers)
            EXPECT_LT(took.elapsed(), kBoundMs) << c.address;
        else
            EXPECT_GE(took.elapsed(), kBoundMs - 5) << c.address;
    }
}

}  // namespace
