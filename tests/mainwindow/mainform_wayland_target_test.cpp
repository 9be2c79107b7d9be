// The program's own windows are never a paste target, on Wayland too. There
// the compositor tells our windows apart from others only by our application
// id: every window of ours answers one handle, and the active window, when
// it is one of ours, is reported as that handle. The main window runs on the
// fake platform with the Wayland platform's own rule for our handles.

#include "about/ver.h"
#include "mainwindow/mainform.h"
#include "platform/wayland/compositor.h"
#include "platform/wayland/wayland_window_system.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "widgets/checkbox.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using palquin::mainwindow::mainform;
using palquin::platform::WaylandWindowSystem;
using palquin::platform::WindowHandle;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::CheckBox;

namespace {

// Another program's window, by the number the compositor's list gives it.
constexpr WindowHandle kBrowser = 7;

// The fake platform, scripted as a Wayland session reports the windows, with
// the Wayland platform (no compositor behind it) naming ours.
class WaylandSession : public palquin::platform::FakePlatform {
public:
    WindowHandle handleOf(const QWidget* widget) override { return wayland_.handleOf(widget); }
    void setTopmost(QWidget* window, bool topmost) override
    {
        FakePlatform::setTopmost(window, topmost);
        wayland_.setTopmost(window, topmost);
    }

private:
    WaylandWindowSystem wayland_{nullptr};
};

const QStringList kFile = {
    "[settei]",  "jidou=0",  "user=1",     "user1=web",   "syoki=0",
    "left=1500", "top=1500", "Width=4500", "Height=4500", "temae=0",
    "[date1]",   "kazu=0",   "date0=a",    "date0U=id-a", "date0P=pa",
};

}  // namespace

TEST(MainformOnWayland, NoWindowOfOursBecomesTheTarget)
{
    DataFolder data;
    data.write(kFile);
    WaylandSession session;
    session.folder = data.dir.path();
    session.existingWindows.insert(kBrowser);
    palquin::platform::setCurrent(&session.services());
    struct Restore {
        DataFolder& data;
        ~Restore() { palquin::platform::setCurrent(&(*data.fake).services()); }
    } restore{data};

    auto form = std::make_unique<mainform>();
    ASSERT_TRUE(form->Form_Load());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // Each brings a window of ours to the front, after the user was typing
    // in the browser.
    const struct {
        const char* what;
        std::function<void()> bringForward;
    } cases[] = {
        {"the main window", [] {}},
        {"the about window", [] { palquin::about::open(); }},
        {"the main window kept on top",
         [&] { control<CheckBox>(form, "temae")->setCheckState(Qt::Checked); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session.foreground = kBrowser;
        QTest::qWait(250);  // the target timer notes it
        ASSERT_EQ(form->targetWindow(), kBrowser);

        c.bringForward();
        session.foreground = WaylandWindowSystem::kOwnWindow;
        QTest::qWait(450);  // two ticks of the target timer
        EXPECT_EQ(form->targetWindow(), kBrowser);

        // The ID's paste goes to the browser.
        session.broughtForward.clear();
        form->PasteToTarget();
        EXPECT_EQ(session.broughtForward, QList<WindowHandle>{kBrowser});
    }
    palquin::about::close();
}
