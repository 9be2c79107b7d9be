// silent_keyring: takes the keyring service's name on the session bus and
// then never reads a message, as a hung keyring daemon (or one waiting on an
// unlock prompt nobody sees) does: every call to it waits. Prints "owned"
// once the name is its own.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "silent_keyring: cannot own org.freedesktop.secrets\n");
        return 1;
    }
    std::printf("owned\n");
    std::fflush(stdout);
    for (;;)
        pause();  // the event loop never runs: nothing is answered
}
