// The program: the real platform, the key of the stored Passes, the main window.

#include "app/windows.h"
#include "platform/platform.h"
#include "platform/system_platform.h"
#include "platform/wayland/wayland_platform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The session decides: natively on Wayland where it is one and Qt's
    // Wayland platform is installed, else on X11 (XWayland too). Qt on its
    // own would take X11 on some Wayland desktops.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Palquin"));
    QApplication::setDesktopFileName(QStringLiteral("palquin"));

    std::unique_ptr<palquin::platform::Platform> platform =
        palquin::platform::createWaylandPlatform();
    if (!platform)
        platform = palquin::platform::createSystemPlatform();
    palquin::platform::setCurrent(platform.get());

    palquin::app::installWindowSwitch();
    if (!palquin::app::openMainWindow())
        return 0;
    const int status = app.exec();
    palquin::platform::setCurrent(nullptr);
    return status;
}
