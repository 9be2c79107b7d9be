// The program: the real platform, the key of the stored Passes, the main window.

#include "app/windows.h"
#include "platform/platform.h"
#include "platform/system_platform.h"

#include <QApplication>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// A crash must not leave the Pass on show, or the key, in a core file; not
// being dumpable also keeps the user's other programs from attaching to
// this one and reading its memory.
void forbidCoreFiles()
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

}  // namespace

int main(int argc, char* argv[])
{
    forbidCoreFiles();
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
    // Before the window system's clipboard goes: at its end it hands what we
    // own over to a clipboard manager.
    platform->clearPassFromClipboard();
    palquin::platform::setCurrent(nullptr);
    return status;
}
