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
    // Once a run, after a second copy has been turned away and before any
    // Pass is shown; bounded in time, so a keyring that hangs cannot keep
    // the program from starting.
    static bool keyRead = false;
    if (!keyRead) {
        keyRead = true;
        pass::LoadKey();
    }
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
