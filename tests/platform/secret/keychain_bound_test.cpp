// The real key store when no keyring answers: it must say so, and give up
// within its bound: a Pass waits on it, and the keyring's queue with it.

#include "platform/secret/keystore.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace palquin::platform;
using namespace std::chrono_literals;
using palquin::testing::createKeyNow;
using palquin::testing::readKeyNow;

namespace {

// A socket that takes connections and never says a word, as a bus whose
// peer hangs does.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
        listening_ = fd_ >= 0
            && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && ::listen(fd_, 8) == 0;
    }
    ~SilentSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

KeychainOptions bounded(std::chrono::milliseconds bound)
{
    KeychainOptions options;
    options.service = QStringLiteral("palquin-bound-test");
    options.readBound = bound;
    options.writeBound = bound;
    return options;
}

}  // namespace

// Both in one test: the session bus is the process's, so the order matters.
TEST(KeychainKeyStore, SaysWhenNoKeyringAnswersAndGivesUpWithinItsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The checks below allow wide margins over it: they guard against a call
    // that never ends, on a loaded machine or under a sanitizer too.
    constexpr auto kBound = 3000ms;
    constexpr qint64 kBoundMs = kBound.count();
    const auto store = createKeychainKeyStore(bounded(kBound));
    QElapsedTimer clock;

    {
        SCOPED_TRACE("no bus at all");
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        clock.start();
        EXPECT_EQ(readKeyNow(*store).status, KeyStatus::Unreachable);
        EXPECT_EQ(createKeyNow(*store).status, KeyStatus::Unreachable);
        EXPECT_LT(clock.elapsed(), kBoundMs);
    }
    {
        SCOPED_TRACE("a bus that never answers");
        const QString path = dir.filePath(QStringLiteral("silent"));
        SilentSocket silent(path);
        ASSERT_TRUE(silent.listening());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path));

        // Whether the bus library gives up first (unreachable) or the bound
        // does (timed out) depends on the machine's pace; either way the call
        // ends, says the keyring is not there, and hands back no key.
        auto gaveUp = [](KeyStatus status) {
            return status == KeyStatus::TimedOut || status == KeyStatus::Unreachable;
        };
        clock.start();
        const KeyResult read = readKeyNow(*store);
        EXPECT_TRUE(gaveUp(read.status)) << int(read.status);
        EXPECT_TRUE(read.key.isNull());
        EXPECT_LT(clock.elapsed(), kBoundMs + 10000);

        // While that call hangs in qtkeychain's queue, later calls, from any
        // store, would wait behind it: they give up at once instead (in well
        // under a millisecond here; the limit is a tenth of the bound, which
        // a call that queued would reach), and say that they were not made,
        // not that they timed out: the user was told of that time-out once.
        constexpr qint64 kAtOnceMs = kBoundMs / 10;
        const std::function<KeyResult()> later[] = {
            [&] { return createKeyNow(*store); },
            [&] { return readKeyNow(*createKeychainKeyStore(bounded(kBound))); },
        };
        for (const auto& call : later) {
            clock.start();
            const KeyStatus status = call().status;
            const qint64 tookMs = clock.elapsed();
            if (read.status == KeyStatus::TimedOut) {
                EXPECT_EQ(status, KeyStatus::Busy) << int(status);
                EXPECT_LT(tookMs, kAtOnceMs) << "a later call waited behind the hung one";
            } else {  // the bus library gave up: nothing hangs in front of it
                EXPECT_TRUE(gaveUp(status)) << int(status);
                EXPECT_LT(tookMs, kBoundMs + 10000);
            }
        }
    }
}

int main(int argc, char** argv)
{
    // qtkeychain picks its backend by desktop: keep it on the Secret Service.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
