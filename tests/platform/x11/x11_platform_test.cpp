// The X11 window system against a real X server (tests/scripts/with-x11.sh:
// Xvfb, with or without openbox) and a window of another program; and, on
// Qt's offscreen platform, that nothing answers where there is no X11.
// The X11 state is read back through xprop, xwininfo and xdotool, so that
// the checks do not go through the code under test.

#include "platform/clipboard.h"
#include "platform/x11/x11_window_system.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace palquin::platform {
namespace {

// The longest a wait may last, not a fixed delay: the waits end as soon as their condition holds.
constexpr int kTimeoutMs = 5000;
const QString kHintType = "x-kde-passwordManagerHint";

// Gives a program's standard output, which is empty when it cannot start or writes to standard
// error only. It blocks without turning the event loop, so it does not suit a program that needs
// an answer from this one, such as a clipboard reader.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kTimeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The form the X11 tools take: 4194305 becomes 0x400001.
QString hexId(WindowHandle window) { return QString("0x%1").arg(window, 0, 16); }

bool onX11() { return QGuiApplication::platformName() == "xcb"; }

bool windowManagerRunning()
{
    // A window manager that follows EWMH names its check window in this root property; without
    // one, xprop prints no window id.
    return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
}

bool hasAboveState(WindowHandle window)
{
    return run("xprop", {"-id", hexId(window), "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
}

// True when `upper` comes later (higher) than `lower` in the window manager's
// bottom-to-top list of its clients.
bool stackedAbove(WindowHandle upper, WindowHandle lower)
{
    const QString list = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QList<WindowHandle> order;
    // The property's value is a list such as 0x400001, 0x600003, where the second window is the
    // higher one.
    auto matches = QRegularExpression("0x[0-9a-f]+").globalMatch(list);
    while (matches.hasNext())
        order.append(matches.next().captured().toUInt(nullptr, 16));
    const auto upperAt = order.indexOf(upper);
    const auto lowerAt = order.indexOf(lower);
    // indexOf gives -1 for a window not in the list. Without the two checks, a missing lower
    // window would count as being below. So false can also mean that a window is not listed.
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

// The first whole number after the label, with its sign, since a window may lie partly off the
// screen: "Width: 300" gives 300. A missing label gives -1, which a coordinate may also be.
int numberAfter(const QString& text, const QString& label)
{
    const auto match =
        QRegularExpression(QRegularExpression::escape(label) + "\\s*(-?\\d+)").match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A window's client area in X11 pixels, as xwininfo sees it.
QRect clientArea(WindowHandle window)
{
    // If xwininfo finds no such window, width and height both become -1 and the rectangle is not
    // valid, which callers can check.
    const QString info = run("xwininfo", {"-id", hexId(window)});
    return {numberAfter(info, "Absolute upper-left X:"),
            numberAfter(info, "Absolute upper-left Y:"), numberAfter(info, "Width:"),
            numberAfter(info, "Height:")};
}

// The frame the window manager has published for a window, as xprop reads it.
std::optional<QMargins> publishedFrame(WindowHandle window)
{
    const QString extents = run("xprop", {"-id", hexId(window), "_NET_FRAME_EXTENTS"});
    const auto match = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(extents);
    if (!match.hasMatch())
        return std::nullopt;
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom.
    // So "= 1, 2, 20, 5" becomes left 1, top 20, right 2, bottom 5.
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

// Zero when no frame has been published.
int titleBarHeight(WindowHandle window)
{
    return publishedFrame(window).value_or(QMargins()).top();
}

void xdotool(const QStringList& arguments) { run("xdotool", arguments); }

// The other program's window, with a text field that has the focus.
class Target {
public:
    // The default place is clear of the fixture's window, which covers 40 to 340 across and 60 to
    // 260 down.
    explicit Target(QPoint at = {600, 400})
    {
        // The signal arrives while the event loop turns, so id() and text() change during the
        // qWaitFor waits and not between two plain statements.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.start(QStringLiteral(PALQUIN_X11_TARGET),
                       {"window", QString::number(at.x()), QString::number(at.y())});
    }
    ~Target() { close(); }

    bool waitUntilShown()
    {
        return QTest::qWaitFor([this] { return id_ != 0; }, kTimeoutMs);
    }
    WindowHandle id() const { return id_; }
    QString text() const { return text_; }
    // May be called more than once: a test closes the window early and the destructor calls it
    // again, when the process no longer runs. The last id and text are kept.
    void close()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kTimeoutMs);
        }
    }

private:
    void read()
    {
        // A line that has arrived only in part stays in the buffer until its end comes.
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("window "))
                id_ = line.mid(7).toUInt();
            else if (line.startsWith("text"))
                text_ = QString::fromUtf8(QByteArray::fromHex(line.mid(5)));
        }
    }

    QProcess process_;
    WindowHandle id_ = 0;
    QString text_;
};

// What the helper program printed about the clipboard; the fields stay empty if it does not finish
// in time.
struct ForeignView {
    QStringList formats;
    QByteArray hint;
    QString text;
};

// The clipboard as another program reads it, while this one goes on
// handling events and so keeps serving its clipboard.
ForeignView clipboardSeenByAnotherProgram()
{
    QProcess process;
    process.start(QStringLiteral(PALQUIN_X11_TARGET), {"clipboard"});
    ForeignView view;
    // After start() the state is already past NotRunning, so the wait does not end at once. A
    // start that fails goes back to NotRunning and leaves no output to read.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeoutMs))
        return view;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // The part after the first space: "hint 736563726574" holds the hex of "secret".
        const QByteArray value = line.mid(line.indexOf(' ') + 1);
        if (line.startsWith("formats "))
            view.formats = QString::fromUtf8(value).split(QLatin1Char(','));
        else if (line.startsWith("hint "))
            view.hint = QByteArray::fromHex(value);
        else if (line.startsWith("text "))
            view.text = QString::fromUtf8(QByteArray::fromHex(value));
    }
    return view;
}

// Gives each test a new window system and a shown window of ours. A skip or a failed ASSERT in
// SetUp keeps the test body from running, so the bodies can rely on windows and own being set.
class X11Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs an X11 session: run under tests/scripts/with-x11.sh";
        windows = createX11WindowSystem();
        ours.setWindowTitle("ours");
        ours.setGeometry(40, 60, 300, 200);
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
        // Asked for after the window is exposed, since the handle is 0 until the native window
        // exists.
        own = windows->handleOf(&ours);
        ASSERT_NE(own, 0u);
    }

    // As the main window does before a paste: ask, then watch the foreground
    // window until it is the one asked for.
    bool activate(WindowHandle window)
    {
        // A refused request returns at once; a granted one is still waited for, as the window
        // manager or server acts on it later.
        return windows->bringToForeground(window)
            && QTest::qWaitFor([&] { return windows->foregroundWindow() == window; }, kTimeoutMs);
    }

    std::unique_ptr<WindowSystem> windows;
    SystemClipboard clipboard;
    QWidget ours;
    // Goes stale when ours is hidden and shown again, and must then be asked for anew.
    WindowHandle own = 0;
};

TEST_F(X11Platform, ForegroundFollowsTheActivatedWindow)
{
    Target target;
    ASSERT_TRUE(target.waitUntilShown());
    EXPECT_TRUE(activate(target.id()));
    EXPECT_TRUE(activate(own));
    // Qt must learn of the change too, not just the X server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ours.isActiveWindow(); }, kTimeoutMs));
    EXPECT_TRUE(activate(target.id()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ours.isActiveWindow(); }, kTimeoutMs));
}

TEST_F(X11Platform, ForegroundIsTheTopLevelWindowWhenASubwindowHasTheFocus)
{
    // Other toolkits give the focus to a window inside their top-level one.
    auto* child = new QWidget(&ours);
    // Gives the child an X11 window of its own; the check below makes sure it differs from the
    // top-level one.
    child->setAttribute(Qt::WA_NativeWindow);
    child->setGeometry(10, 10, 50, 50);
    child->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(child->windowHandle()));
    const auto childWindow = static_cast<WindowHandle>(child->winId());
    ASSERT_NE(childWindow, own);
    ASSERT_TRUE(activate(own));

    // Sets the focus past the code under test, straight onto the inner window.
    xdotool({"windowfocus", "--sync", hexId(childWindow)});
    EXPECT_EQ(windows->foregroundWindow(), own) << qPrintable(run("xwininfo", {"-root", "-tree"}));
}

TEST_F(X11Platform, HandleIsThatOfTheTopLevelWindowOnceItExists)
{
    // A plain child widget has no native window, so its top-level window's handle is expected.
    auto* field = new QLineEdit(&ours);
    EXPECT_EQ(windows->handleOf(field), own);

    QWidget notShown;
    EXPECT_EQ(windows->handleOf(&notShown), 0u);
    // internalWinId only reads the id, while winId would create the window and spoil the check.
    EXPECT_EQ(notShown.internalWinId(), 0u) << "asking must not create a native window";
    EXPECT_EQ(windows->handleOf(nullptr), 0u);
}

// Before a window is shown, so that it can map at its outer size.
TEST_F(X11Platform, WindowFrameIsAskedOfTheWindowManagerBeforeTheMap)
{
    QWidget notShown;
    // Creates the native window without mapping it, so there is a window to ask about.
    notShown.winId();
    const auto frame = windows->windowFrame(&notShown, true);
    if (!windowManagerRunning()) {
        EXPECT_FALSE(frame.has_value());
        return;
    }
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame, publishedFrame(static_cast<WindowHandle>(notShown.winId())));
    EXPECT_GT(frame->top(), 0) << "a title bar";

    notShown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notShown));
    // The frame must be the same after the map, or a size worked out from the earlier answer would
    // be off.
    EXPECT_EQ(windows->windowFrame(&notShown, false), frame);
}

TEST_F(X11Platform, PasteTypesTheClipboardIntoTheTarget)
{
    Target target;
    ASSERT_TRUE(target.waitUntilShown());
    ASSERT_TRUE(windows->canPaste());

    const struct {
        const char* name;
        QString text;
        ClipboardKind kind;
    } cases[] = {
        {"an ID", "alice@example.org", ClipboardKind::Plain},
        {"a Pass", QString::fromUtf8("p@ss w\xC3\xB6rd \xE6\x97\xA5\xE6\x9C\xAC"),
         ClipboardKind::Secret},
    };
    // The target's field is not emptied between the cases, so the expected text grows by each
    // paste.
    QString expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(own));  // the user is in our window when pasting
        clipboard.clear();
        clipboard.setText(c.text, c.kind);
        // sendPaste names no window, so the target must have the foreground before it is called.
        ASSERT_TRUE(activate(target.id()));
        ASSERT_TRUE(windows->sendPaste());
        expected += c.text;
        EXPECT_TRUE(QTest::qWaitFor([&] { return target.text() == expected; }, kTimeoutMs))
            << qPrintable(target.text());
        EXPECT_EQ(clipboard.text(), c.text) << "a paste leaves the clipboard as it was";
    }
}

TEST_F(X11Platform, HeldShiftIsReleasedBeforeThePaste)
{
    Target target;
    ASSERT_TRUE(target.waitUntilShown());
    clipboard.setText("id-42", ClipboardKind::Plain);
    ASSERT_TRUE(activate(target.id()));

    // The destructor lets Shift go even when an ASSERT leaves the test early; otherwise the key
    // would stay down on the server for the tests that follow.
    struct HeldShift {
        HeldShift() { xdotool({"keydown", "Shift_L"}); }
        ~HeldShift() { xdotool({"keyup", "Shift_L"}); }
    } held;
    // Shows that Shift is really held: the letter arrives in capitals.
    xdotool({"key", "a"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.text() == "A"; }, kTimeoutMs))
        << qPrintable(target.text());

    EXPECT_TRUE(windows->sendPaste());
    // The first letter is from the check above, and the rest is the paste.
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.text() == "Aid-42"; }, kTimeoutMs))
        << qPrintable(target.text());
}

TEST_F(X11Platform, ClosedAndBogusWindowsAreRefused)
{
    Target target;
    ASSERT_TRUE(target.waitUntilShown());
    const WindowHandle closed = target.id();
    ASSERT_TRUE(activate(closed));
    target.close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // run() gives standard output only, so it reads as empty once the server has dropped
            // the window. Killing the process does not make that happen at once.
            return run("xwininfo", {"-id", hexId(closed)}).isEmpty();
        },
        kTimeoutMs));

    // The first id was real and has gone stale; 0 is what handleOf and windowAt give for no
    // window.
    for (WindowHandle window : {closed, 0u, 0x1fffffffu, 0xffffffffu}) {
        SCOPED_TRACE(qPrintable(hexId(window)));
        EXPECT_FALSE(windows->bringToForeground(window));
    }
    // Nothing went wrong with the connection: the next window still comes.
    EXPECT_TRUE(activate(own));
}

// The root window, which is the desktop here.
WindowHandle rootWindow()
{
    const QString info = run("xwininfo", {"-root"});
    const int at = info.indexOf("Window id: ");
    // Skips the 11 characters of "Window id: " and takes the word up to the next space, such as
    // 0x50d.
    return at < 0 ? 0 : WindowHandle(info.mid(at + 11).section(' ', 0, 0).toUInt(nullptr, 16));
}

TEST_F(X11Platform, WindowAtGivesTheClientWindow)
{
    Target target;
    ASSERT_TRUE(target.waitUntilShown());
    const QRect area = clientArea(target.id());
    ASSERT_TRUE(area.isValid());

    struct Case {
        const char* name;
        QPoint point;
        WindowHandle expected;
    };
    // The desktop point needs a screen of at least 1276 by 1020 pixels with no window in that
    // corner.
    QList<Case> cases = {
        {"the target's field", area.center(), target.id()},
        {"our window", ours.mapToGlobal(ours.rect().center()), own},
        {"the bare desktop", {1275, 1019}, rootWindow()},
    };
    // The point is half a title bar above the client area: with its top at 400 and a bar of 20, at
    // y 390. It lies on the window manager's frame, yet the client window is expected.
    if (windowManagerRunning())
        cases.append({"the target's title bar",
                      {area.center().x(), area.top() - titleBarHeight(target.id()) / 2},
                      target.id()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windows->windowAt(c.point), c.expected);
    }

    const QPoint over = area.topLeft() + QPoint(7, 9);
    xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())});
    EXPECT_EQ(windows->pointerPosition(), over);
    EXPECT_EQ(windows->windowAt(windows->pointerPosition()), target.id());
}

TEST_F(X11Platform, TopmostHoldsAboveANewlyActivatedWindow)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "without a window manager nothing keeps a window on top";

    windows->setTopmost(&ours, true);
    // Qt hides a widget when setWindowFlags changes it, so a topmost set that way must show it
    // again.
    EXPECT_TRUE(ours.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasAboveState(own); }, kTimeoutMs));

    // The point lies inside ours, so the two overlap and their order matters.
    Target target({100, 100});  // over ours
    ASSERT_TRUE(target.waitUntilShown());
    ASSERT_TRUE(activate(target.id()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(own, target.id()); }, kTimeoutMs));

    // The state outlives a hide and show. Qt gives the window a new X11 window
    // then, so its handle is asked for again.
    ours.hide();
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    own = windows->handleOf(&ours);
    ASSERT_TRUE(activate(target.id()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasAboveState(own); }, kTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(own, target.id()); }, kTimeoutMs));

    windows->setTopmost(&ours, false);
    EXPECT_TRUE(ours.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hasAboveState(own); }, kTimeoutMs));
    ASSERT_TRUE(activate(target.id()));
    // Asked the other way round rather than negated, since stackedAbove is also false when a
    // window is missing from the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(target.id(), own); }, kTimeoutMs));
}

TEST_F(X11Platform, ClipboardReachesOtherProgramsWithThePassMarked)
{
    const struct {
        const char* name;
        ClipboardKind kind;
        bool marked;
    } cases[] = {{"an ID", ClipboardKind::Plain, false}, {"a Pass", ClipboardKind::Secret, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts differ, so the second case cannot pass on what the first one left behind.
        const QString text = "copied " + QLatin1String(c.name);
        clipboard.setText(text, c.kind);
        const ForeignView seen = clipboardSeenByAnotherProgram();
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.formats.contains(kHintType), c.marked) << qPrintable(seen.formats.join(' '));
        EXPECT_EQ(seen.hint, c.marked ? QByteArray("secret") : QByteArray());
    }
    clipboard.clear();
    EXPECT_EQ(clipboardSeenByAnotherProgram().text, QString());
}

// Run a second time with QT_SCALE_FACTOR=2, where Qt's coordinates are half
// the X11 pixels: the points are picked so that a missing conversion misses.
TEST(X11Coordinates, AgreeWithQtAtAnyScale)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 session";
    auto windows = createX11WindowSystem();
    QWidget ours;
    ours.setGeometry(40, 60, 300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    const WindowHandle own = windows->handleOf(&ours);

    // At scale 2 a window at 40,60 of 300 by 200 covers pixels 80 to 680 across and 120 to 520
    // down. The first point, 44,64, would miss it if taken as pixels. The second, 370,160, would
    // fall inside it, though its true pixel, 740,320, is outside.
    const QPoint nearTopLeft = ours.mapToGlobal(QPoint(4, 4));
    const QPoint pastRightEdge = ours.mapToGlobal(QPoint(ours.width() + 30, ours.height() / 2));
    EXPECT_EQ(windows->windowAt(nearTopLeft), own);
    EXPECT_NE(windows->windowAt(pastRightEdge), own);

    QCursor::setPos(nearTopLeft);
    // The move takes effect later, and turning pixels into Qt's coordinates may round, so one unit
    // of difference is allowed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (windows->pointerPosition() - nearTopLeft).manhattanLength() <= 1; },
        kTimeoutMs))
        << windows->pointerPosition().x() << "," << windows->pointerPosition().y();
    EXPECT_EQ(windows->windowAt(windows->pointerPosition()), own);
}

TEST(NoX11, WindowCallsAnswerNothing)
{
    if (onX11())
        GTEST_SKIP() << "for Qt's offscreen platform";
    // The object must exist even without X11, as its methods are called at once.
    auto windows = createX11WindowSystem();
    QWidget window;
    window.show();

    EXPECT_EQ(windows->foregroundWindow(), 0u);
    EXPECT_FALSE(windows->bringToForeground(0x400001));
    EXPECT_EQ(windows->windowAt(QPoint(10, 10)), 0u);
    EXPECT_EQ(windows->pointerPosition(), QPoint());
    // The window is shown, yet it has no X11 handle to give.
    EXPECT_EQ(windows->handleOf(&window), 0u);
    windows->setTopmost(&window, true);
    windows->setTopmost(&window, false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(windows->canPaste());
    EXPECT_FALSE(windows->sendPaste());
}

}  // namespace
}  // namespace palquin::platform

int main(int argc, char* argv[])
{
    // Widgets need the application object, so it is made before the tests run and outlives them.
    // It also takes Qt's own options out of the arguments before GoogleTest reads them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
