// The program: its command line, the real platform, the key of the stored Passes, the main window.

#include "app/command_line.h"
#include "app/windows.h"
#include "log/log.h"
#include "platform/desktop.h"
#include "platform/session_bus.h"
#include "widgets/look.h"

#include <QApplication>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// A crash must not leave the Pass on show, or the key, in a core file.
void forbidCoreFiles()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// Not being dumpable also keeps the user's other programs from attaching to
// this one and reading its memory. It hides /proc/<pid>/exe from the
// compositor too, and KWin grants its window list and fake input by that
// path when a client connects, as the program's GNOME Shell extension
// answers a connection on the bus whose first call came from the program's
// file: so this comes once the connections are made and the first calls
// answered, before any Pass or key is in memory.
void forbidAttaching() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

}  // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = palquin::app::answerCommandLine(argc, argv))
        return *answered;
    forbidCoreFiles();
    // The session decides: natively on Wayland where it is one and Qt's
    // Wayland platform is installed, else on X11 (XWayland too). Qt on its
    // own would take X11 on some Wayland desktops.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    palquin::platform::setAsideSilentSessionBus();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Palquin"));
    QApplication::setDesktopFileName(QStringLiteral("palquin"));
    if (!palquin::widgets::loadToolkitTranslation())
        qCInfo(palquin::logWindow,
               "Qt's Japanese translation (qt6-translations-l10n) is not installed");

    palquin::platform::Desktop desktop;
    palquin::platform::setCurrent(&desktop.services());
    forbidAttaching();

    palquin::app::installWindowSwitch();
    if (!palquin::app::openMainWindow())
        return 0;
    const int status = app.exec();
    // Before the window system's clipboard goes: at its end it hands what we
    // own over to a clipboard manager.
    palquin::platform::clipboard().clearPass();
    palquin::platform::setCurrent(nullptr);
    return status;
}
