// The Wayland window system where the compositor offers none of its services
// (as GNOME's does not), and what it keeps of our own windows.

#include "platform/wayland/compositor.h"
#include "platform/wayland/wayland_window_system.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using palquin::platform::WaylandWindowSystem;

namespace {

void send(QWindow* window, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(window, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window, &leave);
    }
}

}  // namespace

TEST(WaylandWindowSystem, WithoutCompositorServicesNothingIsPastedOrBroughtForward)
{
    WaylandWindowSystem windows(nullptr);
    EXPECT_FALSE(windows.canPaste());
    EXPECT_FALSE(windows.sendPaste());
    EXPECT_EQ(windows.foregroundWindow(), 0u);
    EXPECT_FALSE(windows.bringToForeground(7));
    EXPECT_FALSE(windows.bringToForeground(WaylandWindowSystem::kOwnWindow));
    EXPECT_FALSE(windows.keepsOnTop());
    EXPECT_EQ(windows.windowAt(QPoint(5, 5)), 0u);
}

TEST(WaylandWindowSystem, OurWindowsShareOneHandleOnceShown)
{
    WaylandWindowSystem windows(nullptr);
    QWidget window;
    auto* child = new QWidget(&window);
    EXPECT_EQ(windows.handleOf(&window), 0u);
    EXPECT_EQ(windows.handleOf(nullptr), 0u);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(windows.handleOf(&window), WaylandWindowSystem::kOwnWindow);
    EXPECT_EQ(windows.handleOf(child), WaylandWindowSystem::kOwnWindow);

    // Stay-on-top is kept on the window as a flag, though nothing honours it.
    windows.setTopmost(child, true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    windows.setTopmost(&window, false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(WaylandWindowSystem, PointerOverOurWindowsFollowsEnterAndLeave)
{
    WaylandWindowSystem windows(nullptr);
    QWidget first, second;
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QWindow* a = first.windowHandle();
    QWindow* b = second.windowHandle();

    // The offscreen platform may have put its pointer into one of them.
    send(a, QEvent::Leave);
    send(b, QEvent::Leave);
    EXPECT_FALSE(windows.pointerOverOwnWindow({}));
    send(a, QEvent::Enter);
    EXPECT_TRUE(windows.pointerOverOwnWindow({}));
    // From one of ours into another: the new one's enter may come first.
    send(b, QEvent::Enter);
    send(a, QEvent::Leave);
    EXPECT_TRUE(windows.pointerOverOwnWindow({}));
    send(b, QEvent::Leave);
    EXPECT_FALSE(windows.pointerOverOwnWindow({}));

    // A window hidden under the pointer tells no leave.
    send(a, QEvent::Enter);
    first.hide();
    EXPECT_FALSE(windows.pointerOverOwnWindow({}));
}

// A tiling compositor floats what maps with equal least and greatest sizes.
TEST(WaylandWindowSystem, AWindowOfItsOwnMapsFixedInSizeThenGetsItsLimitsBack)
{
    WaylandWindowSystem windows(nullptr);
    QWidget window;
    window.resize(210, 330);
    window.setMinimumSize(100, 120);
    window.show();
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->minimumSize(), QSize(210, 330));
    EXPECT_EQ(handle->maximumSize(), QSize(210, 330));

    QWidget dialog(&window, Qt::Dialog);  // floats anyway
    dialog.show();
    EXPECT_NE(dialog.windowHandle()->minimumSize(), dialog.windowHandle()->maximumSize());

    // Without a list of windows to see it in, released after a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handle->minimumSize() == QSize(100, 120); }, 3000));
    EXPECT_EQ(handle->maximumSize(), window.maximumSize());

    // Only the first show.
    window.hide();
    window.show();
    EXPECT_EQ(handle->minimumSize(), QSize(100, 120));
}

// On a loaded machine the first frame, which the compositor maps, comes long
// after the show: the limits wait for that frame, not for a clock from the show.
TEST(WaylandWindowSystem, TheLimitsComeBackOnlyAfterTheFirstFrame)
{
    WaylandWindowSystem windows(nullptr);
    struct LateFrame : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            return event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched);
        }
    } late;
    qApp->installEventFilter(&late);  // heard before the window system's
    QWidget window;
    window.resize(210, 330);
    window.setMinimumSize(100, 120);
    window.show();
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(handle);
    QTest::qWait(1500);
    EXPECT_EQ(handle->minimumSize(), QSize(210, 330)) << "given back before the first frame";

    qApp->removeEventFilter(&late);
    QExposeEvent frame{QRegion(0, 0, 210, 330)};
    QCoreApplication::sendEvent(handle, &frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handle->minimumSize() == QSize(100, 120); }, 3000));
    EXPECT_EQ(handle->maximumSize(), window.maximumSize());
}
