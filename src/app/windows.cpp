#include "app/windows.h"

#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "settings/Jsettei.h"

namespace palquin::app {

void installWindowSwitch()
{
    mainwindow::mainform::setSettingsOpener([] { openSettingsWindow(); });
    settings::Jsettei::setMainWindowOpener([] { openMainWindow(); });
}

mainwindow::mainform* openMainWindow()
{
    auto* window = new mainwindow::mainform;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->Form_Load())
        return nullptr;
    // After a second copy has been turned away. Only started here: the
    // window shows at once, and a Pass chosen before the key comes waits.
    pass::StartKeyRead();
    window->show();
    return window;
}

void openSettingsWindow()
{
    auto* window = new settings::Jsettei;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    window->show();
}

}  // namespace palquin::app
