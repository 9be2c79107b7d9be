// The program: the real platform, the key of the stored Passes, the main window.

#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "platform/platform.h"
#include "platform/system_platform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Palquin"));

    std::unique_ptr<palquin::platform::Platform> platform =
        palquin::platform::createSystemPlatform();
    palquin::platform::setCurrent(platform.get());

    auto* window = new palquin::mainwindow::mainform;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->Form_Load())
        return 0;
    // Read once, before any window needs a Pass; bounded in time, so a
    // keyring that hangs cannot keep the program from starting.
    palquin::pass::LoadKey();
    window->show();
    const int status = app.exec();
    palquin::platform::setCurrent(nullptr);
    return status;
}
