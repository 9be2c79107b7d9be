// The about window: how it opens, what it shows, and the clicks that close it.

#include "about/ver.h"
#include "about/ver_design.h"
#include "about/wraplabel.h"
#include "support/controls.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace about = palquin::about;
namespace D = palquin::about::design;
using about::ver;
using palquin::testing::control;
using palquin::testing::designPixels;

namespace {

// Every about window that exists, open or closed and not yet deleted.
QList<ver*> aboutWindows()
{
    QList<ver*> out;
    // topLevelWidgets() also lists hidden widgets, so a window that is closed but still waiting
    // for its deletion is counted here, while about::isVisible() no longer reports it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<ver*>(widget))
            out << window;
    return out;
}

// A test body does not run inside the application's event loop, so a deletion that close() has
// posted would stay pending. A null receiver means the pending deletions of every object are
// carried out.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class AboutWindow : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so no window is carried into the next test, where
    // openWindow() would count it. Closing comes first because it is what posts the deletion to be
    // carried out.
    void TearDown() override
    {
        about::close();
        deleteClosedWindows();
    }

    // Opens the window and waits until it is exposed, so clicks reach it.
    static ver* openWindow()
    {
        about::open();
        const QList<ver*> windows = aboutWindows();
        // Null tells the caller that there is not exactly one window. A closed window whose
        // deletion is still pending counts as well, so a test that opens several in turn has to
        // call deleteClosedWindows() in between.
        if (windows.size() != 1)
            return nullptr;
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(windows.first()));
        return windows.first();
    }
};

TEST_F(AboutWindow, OpensAsAFramelessToolWindowCentredOnTheScreen)
{
    ver* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(about::isVisible());
    EXPECT_EQ(window->size(), designPixels({0, 0, D::kClientWidth, D::kClientHeight}).size());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("バージョン情報"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A tool window stays out of the taskbar.
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_FALSE(window->isModal());
    const QPoint centre = window->screen()->availableGeometry().center();
    // Centres are whole pixels, so rounding may shift them. The allowance is one pixel for x and y
    // together, not one for each.
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 1);
}

TEST_F(AboutWindow, OpeningAgainKeepsOneWindowAndBringsItToTheFront)
{
    ver* window = openWindow();
    ASSERT_NE(window, nullptr);

    QWidget other;
    other.show();
    other.activateWindow();
    // The other window must really have taken the activation, or the checks below would pass
    // without open() doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    about::open();
    // Comparing pointers shows that it is the same window, not a new one in place of the old.
    EXPECT_EQ(aboutWindows(), QList<ver*>{window});
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::activeWindow(), window);
}

TEST_F(AboutWindow, ControlsLieWhereDesigned)
{
    ver* window = openWindow();
    ASSERT_NE(window, nullptr);
    const struct {
        const char* name;
        QRectF twips;
    } places[] = {
        {"Label1", D::kLabel1},
        {"Picture1", D::kPicture1},
    };
    for (const auto& place : places)
        EXPECT_EQ(control(window, place.name)->geometry(), designPixels(place.twips)) << place.name;
    // Containment, not equality: Label2 may be larger than the window but must leave none of it
    // uncovered.
    EXPECT_TRUE(control<QLabel>(window, "Label2")->geometry().contains(window->rect()));
}

TEST_F(AboutWindow, LeftClickAnywhereClosesIt)
{
    const struct {
        const char* where;
        QPoint point;
    } cases[] = {
        {"the name", {20, 15}}, {"the credit", {60, 32}},
        {"the icon", {80, 56}}, {"the bare background", {200, 70}},
        {"the frame", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Becomes null when the window is destroyed, which the last check of the loop relies on; a
        // plain pointer would dangle there.
        QPointer<ver> window = openWindow();
        ASSERT_TRUE(window);
        // Sent to the native window, so Qt finds the widget under the point as it does for a real
        // click. Sent to the ver widget, the event would go past its child controls.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, c.point);
        EXPECT_FALSE(about::isVisible());
        deleteClosedWindows();
        // Deleted on close: the next one is opened afresh.
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(AboutWindow, OtherGesturesLeaveItOpen)
{
    ver* window = openWindow();
    ASSERT_NE(window, nullptr);
    QWindow* handle = window->windowHandle();

    // The same point closes the window in LeftClickAnywhereClosesIt, so only the button makes the
    // difference.
    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(20, 15));
    EXPECT_TRUE(about::isVisible()) << "right click";

    // Pressed on the icon, released off it: not a click on either control.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(80, 56));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(200, 70));
    EXPECT_TRUE(about::isVisible()) << "dragged off the icon";

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_A, Qt::Key_Tab, Qt::Key_Down})
        QTest::keyClick(handle, key);
    EXPECT_TRUE(about::isVisible()) << "other keys";
}

// The keyboard's way to the click that closes it.
TEST_F(AboutWindow, EscapeAndReturnCloseIt)
{
    // Qt gives the main Return key and the keypad's Enter different codes, so each needs its own
    // case.
    const struct {
        const char* name;
        Qt::Key key;
    } cases[] = {
        {"Escape", Qt::Key_Escape}, {"Return", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ver> window = openWindow();
        ASSERT_TRUE(window);
        QTest::keyClick(window->windowHandle(), c.key);
        EXPECT_FALSE(about::isVisible());
        deleteClosedWindows();
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(AboutWindow, CloseWhenNoneIsOpenDoesNothing)
{
    about::close();
    EXPECT_FALSE(about::isVisible());
    EXPECT_TRUE(aboutWindows().isEmpty());

    ASSERT_NE(openWindow(), nullptr);
    about::close();
    EXPECT_FALSE(about::isVisible());
    // This second close() meets a window that is already closed but not yet deleted.
    about::close();
    deleteClosedWindows();
    EXPECT_TRUE(aboutWindows().isEmpty());

    // A window closed and not yet deleted does not count as open.
    ASSERT_NE(openWindow(), nullptr);
    about::close();
    about::open();
    EXPECT_TRUE(about::isVisible());
    deleteClosedWindows();
    // The one left must be a new window. Had open() shown the closed one again, its pending
    // deletion would have removed it and the count would be 0.
    EXPECT_EQ(aboutWindows().size(), 1);
}

TEST_F(AboutWindow, LabelShowsTheNameAloneOnItsFirstLine)
{
    ver* window = openWindow();
    ASSERT_NE(window, nullptr);
    auto* label = control<about::WrapLabel>(window, "Label1");
    const QString name = QStringLiteral("Palquin");
    const QString credit =
        QString::fromUtf8("（Pass管理）") + QChar(0x3000) + QStringLiteral("ver.2.01");
    // The 21 blanks are part of the text but appear in neither entry of lines(): the break falls
    // on them and drops them. The wide space U+3000 inside the credit is no place to break.
    EXPECT_EQ(label->text(), name + QString(21, ' ') + credit);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pointSizeF(), 12);
    EXPECT_EQ(label->lines(), (QStringList{name, credit}));
    // Both lines must fit into the label's height, or the second would be cut off.
    EXPECT_LE(2 * label->linePitch(), label->height());

    // The ink agrees: line 1 ends with the name, line 2 runs on past it.
    const QImage shot = window->grab().toImage();
    const QRect box = label->geometry();
    const int nameEnd = box.left() + label->fontMetrics().horizontalAdvance(name);
    // Gives the rightmost x with a dark pixel in the rows from top up to but not including bottom,
    // or -1 if there is none, which fails the EXPECT_GT checks below.
    auto inkRight = [&](int top, int bottom) {
        int right = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = box.left(); x < box.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    right = std::max(right, x);
        return right;
    };
    const int pitch = int(label->linePitch());
    const int line1 = inkRight(box.top(), box.top() + pitch - 2);
    const int line2 = inkRight(box.top() + pitch + 2, box.bottom());
    EXPECT_GT(line1, box.left() + 20);
    EXPECT_LE(line1, nameEnd + 2);
    EXPECT_GT(line2, nameEnd + 40);
}

}  // namespace
