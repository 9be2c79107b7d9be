#include "platform/session_bus.h"

#include "log/log.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <optional>
#include <unistd.h>

namespace palquin::platform {

namespace {

// Bounded for a daemon under load, which answers in milliseconds.
constexpr int kAnswerBoundMs = 1000;

// An address libdbus refuses at once as no transport of its own.
constexpr char kSetAside[] = "disabled:";

// The socket of the first address of the list when it is a unix one:
// "unix:path=/run/user/1000/bus" or "unix:abstract=...,guid=...". Values are
// escaped as %xx where they are not plain.
struct UnixAddress {
    QByteArray path;
    bool abstract = false;
};
std::optional<UnixAddress> firstUnixAddress(const QByteArray& addresses)
{
    const QByteArray first = addresses.split(';').value(0);
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray& pair : first.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (equals > 0 && (key == "path" || key == "abstract"))
            return UnixAddress{QByteArray::fromPercentEncoding(pair.mid(equals + 1)),
                               key == "abstract"};
    }
    return std::nullopt;
}

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` on the socket within what is left of the bound.
bool ready(int fd, short events, const QElapsedTimer& clock, int boundMs)
{
    for (;;) {
        const qint64 left = boundMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

bool sessionBusAnswers(int boundMs)
{
    const auto address = firstUnixAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    if (!address)
        return true;
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const qsizetype at = address->abstract ? 1 : 0;  // an abstract name starts with a NUL
    if (address->path.isEmpty() || address->path.size() + at >= qsizetype(sizeof to.sun_path))
        return true;
    std::memcpy(to.sun_path + at, address->path.constData(), size_t(address->path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + at + address->path.size());

    QElapsedTimer clock;
    clock.start();
    Socket socket;
    if (socket.fd() < 0)
        return true;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return true;  // no bus there at all: libdbus says so at once itself
        int error = 0;
        socklen_t size = sizeof error;
        if (!ready(socket.fd(), POLLOUT, clock, boundMs))
            return false;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return true;
    }
    // The first words of the bus's own handshake: a NUL, then an
    // authentication by the user's id, which the daemon answers at once
    // with OK or REJECTED. Any answer is a bus that answers.
    const QByteArray hello =
        QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::geteuid()).toHex() + "\r\n";
    qsizetype sent = 0;
    while (sent < hello.size()) {
        if (!ready(socket.fd(), POLLOUT, clock, boundMs))
            return false;
        const ssize_t n = ::send(socket.fd(), hello.constData() + sent, size_t(hello.size() - sent),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return true;  // closed on us: not a silent bus
        sent += n > 0 ? n : 0;
    }
    return ready(socket.fd(), POLLIN, clock, boundMs);
}

void setAsideSilentSessionBus()
{
    if (sessionBusAnswers(kAnswerBoundMs))
        return;
    qCWarning(logKeyring,
              "the session bus (%s) takes connections but does not answer within %d ms: it is "
              "not used this run, so the keyring is not reached and screen readers are not served",
              qgetenv("DBUS_SESSION_BUS_ADDRESS").constData(), kAnswerBoundMs);
    qputenv("DBUS_SESSION_BUS_ADDRESS", kSetAside);
}

}  // namespace palquin::platform
