// The program: the real platform, the key of the stored Passes, the main window.

#include "app/windows.h"
#include "platform/platform.h"
#include "platform/system_platform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Palquin"));
    QApplication::setDesktopFileName(QStringLiteral("palquin"));

    std::unique_ptr<palquin::platform::Platform> platform =
        palquin::platform::createSystemPlatform();
    palquin::platform::setCurrent(platform.get());

    palquin::app::installWindowSwitch();
    if (!palquin::app::openMainWindow())
        return 0;
    const int status = app.exec();
    palquin::platform::setCurrent(nullptr);
    return status;
}
