// The Wayland platform where the compositor offers none of its services
// (as GNOME's does not), and what it keeps of our own windows.

#include "platform/wayland/session.h"
#include "platform/wayland/wayland_platform.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using palquin::platform::WaylandPlatform;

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

TEST(WaylandPlatform, WithoutCompositorServicesNothingIsPastedOrBroughtForward)
{
    WaylandPlatform platform(nullptr);
    EXPECT_FALSE(platform.canPaste());
    EXPECT_FALSE(platform.sendPaste());
    EXPECT_EQ(platform.foregroundWindow(), 0u);
    EXPECT_FALSE(platform.bringToForeground(7));
    EXPECT_FALSE(platform.bringToForeground(WaylandPlatform::kOwnWindow));
    EXPECT_FALSE(platform.keepsOnTop());
    EXPECT_EQ(platform.windowAt(QPoint(5, 5)), 0u);
}

TEST(WaylandPlatform, OurWindowsShareOneHandleOnceShown)
{
    WaylandPlatform platform(nullptr);
    QWidget window;
    auto* child = new QWidget(&window);
    EXPECT_EQ(platform.handleOf(&window), 0u);
    EXPECT_EQ(platform.handleOf(nullptr), 0u);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(platform.handleOf(&window), WaylandPlatform::kOwnWindow);
    EXPECT_EQ(platform.handleOf(child), WaylandPlatform::kOwnWindow);

    // Stay-on-top is kept on the window as a flag, though nothing honours it.
    platform.setTopmost(child, true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    platform.setTopmost(&window, false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(WaylandPlatform, PointerOverOurWindowsFollowsEnterAndLeave)
{
    WaylandPlatform platform(nullptr);
    QWidget first, second;
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QWindow* a = first.windowHandle();
    QWindow* b = second.windowHandle();

    // The offscreen platform may have put its pointer into one of them.
    send(a, QEvent::Leave);
    send(b, QEvent::Leave);
    EXPECT_FALSE(platform.pointerOverOwnWindow({}));
    send(a, QEvent::Enter);
    EXPECT_TRUE(platform.pointerOverOwnWindow({}));
    // From one of ours into another: the new one's enter may come first.
    send(b, QEvent::Enter);
    send(a, QEvent::Leave);
    EXPECT_TRUE(platform.pointerOverOwnWindow({}));
    send(b, QEvent::Leave);
    EXPECT_FALSE(platform.pointerOverOwnWindow({}));

    // A window hidden under the pointer tells no leave.
    send(a, QEvent::Enter);
    first.hide();
    EXPECT_FALSE(platform.pointerOverOwnWindow({}));
}

// A tiling compositor floats what maps with equal least and greatest sizes.
TEST(WaylandPlatform, AWindowOfItsOwnMapsFixedInSizeThenGetsItsLimitsBack)
{
    WaylandPlatform platform(nullptr);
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
