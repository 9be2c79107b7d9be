// Copying, pasting, auto-hide and the layout rules of the main window, with
// the fake platform standing in for the window system.

#include "data/ini.h"
#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "mainwindow/paste.h"
#include "support/await.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "support/log_lines.h"
#include "support/notices.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/look.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using palquin::mainwindow::mainform;
using palquin::mainwindow::Paste;
using palquin::platform::ClipboardKind;
using palquin::platform::WindowHandle;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::testing::shownNotices;
using palquin::widgets::CheckBox;
using palquin::widgets::ListBox;

namespace {

constexpr palquin::platform::WindowHandle kBrowser = 0x5001;
constexpr palquin::platform::WindowHandle kDesktop = 0x7777;

const QStringList kFile = {
    "[settei]", "jidou=0",     "user=1",      "user1=web", "syoki=0",     "left=1500",
    "top=1500", "Width=4500",  "Height=4500", "temae=0",   "[date1]",     "kazu=3",
    "date0=a",  "date0U=id-a", "date0P=pa",   "date1=b",   "date1U=id-b", "date1P=pbb",
    "date2=c",  "date2U=id-c", "date2P=pccc", "date3=d",   "date3U=id-d", "date3P=pdddd",
};

class MainformPaste : public ::testing::Test {
protected:
    void SetUp() override
    {
        palquin::widgets::forgetNoticesShown();
        data.write(kFile);
        data->existingWindows.insert(kBrowser);
        form = std::make_unique<mainform>();
        ASSERT_TRUE(form->Form_Load());
        form->show();
        // The user was typing in the browser: the target timer notes it.
        data->foreground = kBrowser;
        // Bounded, not timed: a loaded machine may run the timer late.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->targetWindow() == kBrowser; }, 10000));
        data->foreground = data->handleOf(form.get());
    }

    ListBox* list() const { return control<ListBox>(form, "list"); }
    QWidget* listArea() const { return list()->viewport(); }
    QPoint itemCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }
    void pointerAt(int row) { data->pointer = listArea()->mapToGlobal(itemCentre(row)); }
    void press(Qt::MouseButton button, int row)
    {
        pointerAt(row);
        QTest::mousePress(listArea(), button, {}, itemCentre(row));
    }
    void release(Qt::MouseButton button, int row)
    {
        pointerAt(row);
        QTest::mouseRelease(listArea(), button, {}, itemCentre(row));
    }
    void dragTo(Qt::MouseButtons held, int row)
    {
        pointerAt(row);
        QMouseEvent move(QEvent::MouseMove, itemCentre(row),
                         listArea()->mapToGlobal(itemCentre(row)), Qt::NoButton, held, {});
        QApplication::sendEvent(listArea(), &move);
    }
    // What the window system delivers for a double-click: the second press
    // arrives as a double-click event. It returns while the paste it started
    // is under way.
    void startDoubleClick(Qt::MouseButton button, int row)
    {
        press(button, row);
        release(button, row);
        QTest::mouseDClick(listArea(), button, {}, itemCentre(row));
        release(button, row);
    }
    // Keys typed into the entry list, which has the focus as the window opens.
    void type(const char* keys)
    {
        QTest::keySequence(list(), QKeySequence(QString::fromLatin1(keys)));
    }
    // As before any gesture: nothing chosen, nothing copied or pasted, the
    // main window in front.
    void startAfresh()
    {
        list()->select(-1);
        data->clipboard.clear();
        data->clipboardKind = ClipboardKind::Plain;
        data->pastesSent = 0;
        data->broughtForward.clear();
        data->foreground = data->handleOf(form.get());
    }
    QMenu* listMenu() const { return control<QMenu>(form, "listMenu"); }
    // Until the target timer has looked at the foreground window once more.
    void waitForTargetLook()
    {
        QSignalSpy looked(control<QTimer>(form, "Timer"), &QTimer::timeout);
        ASSERT_TRUE(looked.wait(5000));
    }
    // Runs the event loop until no paste is under way; the time it took.
    qint64 settle()
    {
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return paste()->state() == Paste::State::Idle; }, 2000));
        return took.elapsed();
    }
    void doubleClick(Qt::MouseButton button, int row)
    {
        startDoubleClick(button, row);
        settle();
    }
    Paste* paste() const { return control<Paste>(form, "paste"); }
    // The pointer leaves the window for `to`; the window hears of it.
    void pointerLeaves(WindowHandle to)
    {
        data->underPointer = to;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form.get(), &leave);
    }
    QColor colour(int n) const
    {
        const char* view = n == 0 ? "view(0)" : "view(1)";
        return control<QLineEdit>(form, view)->palette().color(QPalette::Base);
    }

    DataFolder data;
    std::unique_ptr<mainform> form;
};

const QColor kPink(255, 192, 192);
const QColor kPaleYellow(255, 255, 192);

}  // namespace

TEST_F(MainformPaste, LeftDoubleClickCopiesTheIdAndPastesItIntoTheTarget)
{
    press(Qt::LeftButton, 1);
    EXPECT_EQ(data->clipboard, "id-b");
    EXPECT_EQ(data->clipboardKind, ClipboardKind::Plain);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ＩＤコピー＞id-b"));
    EXPECT_EQ(colour(0), kPink);
    release(Qt::LeftButton, 1);
    EXPECT_EQ(colour(0), kPaleYellow);
    EXPECT_EQ(data->pastesSent, 0);

    doubleClick(Qt::LeftButton, 1);
    EXPECT_EQ(data->broughtForward, QList<palquin::platform::WindowHandle>{kBrowser});
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(data->clipboard, "id-b");  // stays after the paste
}

TEST_F(MainformPaste, RightPressCopiesThePassMaskedAndItsReleasePastesNothing)
{
    press(Qt::RightButton, 2);
    EXPECT_EQ(list()->listIndex(), 2);
    EXPECT_EQ(data->clipboard, "pccc");
    EXPECT_EQ(data->clipboardKind, ClipboardKind::Secret);
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Passコピー＞") + palquin::widgets::masked("pccc"));
    EXPECT_FALSE(form->windowTitle().contains("pccc"));
    EXPECT_EQ(colour(1), kPink);
    release(Qt::RightButton, 2);
    EXPECT_EQ(colour(1), kPaleYellow);
    EXPECT_EQ(data->pastesSent, 0);
}

TEST_F(MainformPaste, RightDragCopiesEachPassAndNeverPastes)
{
    press(Qt::RightButton, 0);
    for (int row : {1, 2, 3}) {
        dragTo(Qt::RightButton, row);
        EXPECT_EQ(list()->listIndex(), row);
        EXPECT_EQ(data->clipboard, form->shownPass());
    }
    EXPECT_EQ(data->clipboard, "pdddd");
    release(Qt::RightButton, 3);
    EXPECT_EQ(data->pastesSent, 0);
}

TEST_F(MainformPaste, RightReleaseWithoutItsPressPastesThePass)
{
    // The second press of a right double-click arrives as no press.
    doubleClick(Qt::RightButton, 0);
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(data->clipboard, "pa");
}

TEST_F(MainformPaste, RightPressBelowTheItemsKeepsTheSelection)
{
    press(Qt::LeftButton, 1);
    release(Qt::LeftButton, 1);
    const QPoint below(itemCentre(3).x(), listArea()->height() - 2);
    data->pointer = listArea()->mapToGlobal(below);
    QTest::mousePress(listArea(), Qt::RightButton, {}, below);
    EXPECT_EQ(list()->listIndex(), 1);
    EXPECT_EQ(data->clipboard, "pbb");
}

TEST_F(MainformPaste, PassBoxRightReleasePastesTheRealPassAndKeepsTheCaption)
{
    press(Qt::LeftButton, 3);
    release(Qt::LeftButton, 3);
    const QString caption = form->windowTitle();
    QTest::mouseRelease(control<QLineEdit>(form, "view(1)"), Qt::RightButton, {}, QPoint(3, 3));
    settle();
    EXPECT_EQ(data->clipboard, "pdddd");
    EXPECT_EQ(data->clipboardKind, ClipboardKind::Secret);
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(form->windowTitle(), caption);
}

// Two sealed Passes exchanged in the file: neither opens at the other's entry,
// and no Pass gesture copies or pastes anything there; the user is told once.
// A Pass of its own entry still goes.
TEST_F(MainformPaste, APassOfAnotherEntryIsNeitherCopiedNorPasted)
{
    palquin::pass::ForgetKey();  // the first seal makes a key
    const auto seal = [](const char* pass, const char* name, const char* id) {
        return palquin::testing::protectNow(pass, {name, id}).stored.value();
    };
    palquin::ini::WriteIni("date1", "date0P", seal("secret-b", "b", "id-b"));
    palquin::ini::WriteIni("date1", "date1P", seal("secret-a", "a", "id-a"));
    palquin::ini::WriteIni("date1", "date2P", seal("secret-c", "c", "id-c"));

    // An ID gesture needs no Pass: nothing is told, no box comes between the
    // double-click and its paste.
    doubleClick(Qt::LeftButton, 0);
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(data->clipboard, "id-a");
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownNotices().isEmpty());
    data->pastesSent = 0;

    QLineEdit* passBox = control<QLineEdit>(form, "view(1)");
    struct Case {
        const char* name;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"right press and release",
         [&] { press(Qt::RightButton, 0), release(Qt::RightButton, 0); }},
        {"right double-click", [&] { doubleClick(Qt::RightButton, 1); }},
        {"right drag",
         [&] {
             press(Qt::RightButton, 1), dragTo(Qt::RightButton, 0), release(Qt::RightButton, 0);
         }},
        {"the Pass box clicked and released with the right button",
         [&] {
             press(Qt::LeftButton, 1), release(Qt::LeftButton, 1);
             QTest::mouseClick(passBox, Qt::LeftButton, {}, QPoint(3, 3));
             QTest::mouseRelease(passBox, Qt::RightButton, {}, QPoint(3, 3));
         }},
        {"Shift+Return", [&] { type("Home, Shift+Return"); }},
        {"Ctrl+Shift+C", [&] { type("Home, Down, Ctrl+Shift+C"); }},
        {"the menu's paste of the Pass",
         [&] {
             type("Home, Menu");
             listMenu()->actions().at(1)->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->clipboard = "before";
        c.gesture();
        settle();
        EXPECT_TRUE(form->shownPass().isEmpty());
        EXPECT_TRUE(passBox->text().isEmpty());
        EXPECT_TRUE(data->clipboard.isEmpty());
        EXPECT_EQ(data->pastesSent, 0);
        EXPECT_EQ(form->windowTitle(),
                  QStringLiteral("Passコピーなし＞この Pass は読み出せませんでした"));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNotices(),
              QStringList{palquin::pass::problemMessage(palquin::pass::Problem::OpenOtherEntry)});
    palquin::testing::closeNotices();

    doubleClick(Qt::RightButton, 2);
    EXPECT_EQ(data->clipboard, "secret-c");
    EXPECT_EQ(data->pastesSent, 1);
    palquin::pass::ForgetKey();
}

TEST_F(MainformPaste, ViewBoxClickCopiesItsText)
{
    press(Qt::LeftButton, 0);
    release(Qt::LeftButton, 0);
    QTest::mouseClick(control<QLineEdit>(form, "view(1)"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(data->clipboard, "pa");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Passコピー＞") + palquin::widgets::masked("pa"));
    QTest::mouseClick(control<QLineEdit>(form, "view(0)"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ＩＤコピー＞id-a"));
}

// The keyboard's way to the mouse's gestures, each from nothing chosen with
// the browser noted as the target: a key that chooses an entry shows it and
// copies its ID, as a left press does.
TEST_F(MainformPaste, KeysChooseCopyAndPaste)
{
    constexpr auto Plain = ClipboardKind::Plain;
    constexpr auto Secret = ClipboardKind::Secret;
    struct Case {
        const char* keys;
        int row;
        const char* clipboard;
        ClipboardKind kind;
        int pastes;
    };
    const Case cases[] = {
        {"Down", 0, "id-a", Plain, 0},
        {"Down, Down", 1, "id-b", Plain, 0},
        {"Down, Down, Down, Up", 1, "id-b", Plain, 0},
        {"Down, End", 3, "id-d", Plain, 0},
        {"Down, Down, Return", 1, "id-b", Plain, 1},
        {"Down, End, Enter", 3, "id-d", Plain, 1},  // the keypad's
        {"Down, Down, Shift+Return", 1, "pbb", Secret, 1},
        {"Down, End, Up, Ctrl+Shift+C", 2, "pccc", Secret, 0},
        {"Down, Ctrl+Shift+C, Ctrl+C", 0, "id-a", Plain, 0},
        {"Down, Ctrl+Ins", 0, "id-a", Plain, 0},
        {"Return", -1, "", Plain, 0},
        {"Shift+Return", -1, "", Plain, 0},
        {"Ctrl+C", -1, "", Plain, 0},
    };
    ASSERT_TRUE(list()->hasFocus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        startAfresh();
        type(c.keys);
        settle();
        EXPECT_EQ(list()->listIndex(), c.row);
        EXPECT_EQ(data->clipboard, c.clipboard);
        EXPECT_EQ(data->clipboardKind, c.kind);
        EXPECT_EQ(data->pastesSent, c.pastes);
        // As counts: Qt 6.4 compares two empty lists through a null pointer.
        EXPECT_EQ(data->broughtForward.size(), c.pastes);
        EXPECT_EQ(data->broughtForward.count(kBrowser), c.pastes);
        if (c.row < 0)
            continue;
        EXPECT_EQ(form->windowTitle(),
                  c.kind == Plain
                      ? QStringLiteral("ＩＤコピー＞") + c.clipboard
                      : QStringLiteral("Passコピー＞") + palquin::widgets::masked(c.clipboard));
        EXPECT_EQ(control<QLineEdit>(form, "view(0)")->text(), form->shownId());
        EXPECT_EQ(form->shownId(), QStringLiteral("id-") + QChar('a' + c.row));
    }
}

// The menu key and Shift+F10 open the entry list's menu of the four
// gestures, each doing what the key it names does; with nothing chosen it
// offers none of them.
TEST_F(MainformPaste, TheListMenuDoesWhatTheKeysItNamesDo)
{
    struct Outcome {
        QString clipboard;
        ClipboardKind kind;
        int pastes;
        bool operator==(const Outcome& o) const
        {
            return clipboard == o.clipboard && kind == o.kind && pastes == o.pastes;
        }
    };
    const auto outcome = [this] {
        return Outcome{data->clipboard, data->clipboardKind, data->pastesSent};
    };
    const Outcome expected[] = {{"id-c", ClipboardKind::Plain, 1},
                                {"pccc", ClipboardKind::Secret, 1},
                                {"id-c", ClipboardKind::Plain, 0},
                                {"pccc", ClipboardKind::Secret, 0}};
    for (const char* opener : {"Menu", "Shift+F10"}) {
        SCOPED_TRACE(opener);
        startAfresh();
        type(opener);
        ASSERT_TRUE(listMenu()->isVisible());
        ASSERT_EQ(listMenu()->actions().size(), 4);
        for (QAction* action : listMenu()->actions())
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        listMenu()->close();

        for (int i = 0; i < 4; ++i) {
            QAction* action = listMenu()->actions().at(i);
            SCOPED_TRACE(action->text().toStdString());
            startAfresh();
            type("Down, End, Up");
            type(opener);
            ASSERT_TRUE(listMenu()->isVisible());
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
            listMenu()->close();
            settle();
            const Outcome byMenu = outcome();
            EXPECT_EQ(byMenu, expected[i]);

            startAfresh();
            type("Down, End, Up");
            const QString key = action->text().section(QLatin1Char('\t'), 1);
            ASSERT_FALSE(key.isEmpty());
            QTest::keySequence(list(), QKeySequence(key));
            settle();
            EXPECT_EQ(outcome(), byMenu) << key.toStdString();
        }
    }
}

// X11 reports the menu key as a menu request from the keyboard too; the
// right button's own request opens nothing, its gestures stay as they were.
TEST_F(MainformPaste, AKeyboardsMenuRequestOpensTheListMenu)
{
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(5, 5),
                              list()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list(), &byMouse);
    EXPECT_FALSE(listMenu()->isVisible());
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            list()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list(), &byKey);
    EXPECT_TRUE(listMenu()->isVisible());
    type("Menu");  // the key itself, after the request
    EXPECT_TRUE(listMenu()->isVisible());
    listMenu()->close();
}

// Focus in the main window, its menu or a notice of its own is no change of
// target: the paste goes to the window the user left.
TEST_F(MainformPaste, TheProgramsOwnWindowsAreNeverTheTarget)
{
    type("Down, Menu");
    ASSERT_TRUE(listMenu()->isVisible());
    data->foreground = data->handleOf(listMenu());
    waitForTargetLook();
    EXPECT_EQ(form->targetWindow(), kBrowser);
    listMenu()->close();

    palquin::widgets::showNoticeLater(form.get(), QStringLiteral("お知らせ"));
    QCoreApplication::processEvents();
    QWidget* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            notice = w;
    }
    ASSERT_NE(notice, nullptr);
    data->foreground = data->handleOf(notice);
    waitForTargetLook();
    EXPECT_EQ(form->targetWindow(), kBrowser);
    palquin::testing::closeNotices();

    data->foreground = data->handleOf(form.get());
    type("Return");
    settle();
    EXPECT_EQ(data->broughtForward, QList<WindowHandle>{kBrowser});
    EXPECT_EQ(data->pastesSent, 1);

    // Another program's window is.
    constexpr WindowHandle kEditor = 0x5002;
    data->foreground = kEditor;
    waitForTargetLook();
    EXPECT_EQ(form->targetWindow(), kEditor);
}

// The paste's steps run on timers: the gesture returns with the target
// asked forward and nothing typed, and the keystroke comes more than the
// fixed moment later.
TEST_F(MainformPaste, ThePasteTypesOnlyAfterTheFixedMomentWithoutHoldingTheWindow)
{
    startDoubleClick(Qt::LeftButton, 0);
    EXPECT_EQ(paste()->state(), Paste::State::Settling);
    EXPECT_EQ(data->broughtForward, QList<WindowHandle>{kBrowser});
    EXPECT_EQ(data->pastesSent, 0);
    settle();
    ASSERT_EQ(data->pastesSent, 1);
    EXPECT_GT(data->msAtLastPaste - data->msAtLastBring, Paste::kActivationWaitMs);
}

// A target slow to take the keyboard is looked at again and again, with the
// window's own timers going on meanwhile, and gets the paste once it has it.
TEST_F(MainformPaste, ATargetSlowToComeForwardGetsThePasteOnceItHoldsTheKeyboard)
{
    data->foregroundFollowsActivation = false;
    QTimer::singleShot(150, [&] { data->foreground = kBrowser; });
    startDoubleClick(Qt::LeftButton, 0);
    QTest::qWait(80);
    EXPECT_EQ(paste()->state(), Paste::State::Confirming);
    EXPECT_EQ(data->pastesSent, 0);
    settle();
    ASSERT_EQ(data->pastesSent, 1);
    EXPECT_GE(data->msAtLastPaste - data->msAtLastBring, 140);
}

// Pasting goes only where the user chose, and nowhere when it cannot be sure.
TEST_F(MainformPaste, NothingIsTypedWhereTheTargetDoesNotHoldTheKeyboard)
{
    constexpr WindowHandle kBystander = 0x6001;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool waitsTheBound;
    };
    const Case cases[] = {
        {"another window keeps the focus", [&] { data->foregroundFollowsActivation = false; },
         true},
        // Some window managers name active a window that never takes the focus.
        {"named active, the keyboard elsewhere", [&] { data->keyboardHolder = kBystander; }, true},
        {"the target was closed", [&] { data->existingWindows.remove(kBrowser); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->foreground = data->handleOf(form.get());
        data->foregroundFollowsActivation = true;
        data->keyboardHolder.reset();
        data->existingWindows.insert(kBrowser);
        c.arrange();
        startDoubleClick(Qt::LeftButton, 0);
        const qint64 took = settle();
        EXPECT_EQ(data->pastesSent, 0);
        if (c.waitsTheBound) {
            EXPECT_GE(took, Paste::kConfirmBoundMs - 20);
        }
    }
}

// A second gesture while a paste is under way: the later one wins. One
// paste goes, of what the later gesture copied, its target asked again.
TEST_F(MainformPaste, AGestureDuringAPasteTakesItsPlace)
{
    data->foregroundFollowsActivation = false;
    startDoubleClick(Qt::LeftButton, 0);
    QTest::qWait(30);
    ASSERT_EQ(paste()->state(), Paste::State::Confirming);
    data->foregroundFollowsActivation = true;
    startDoubleClick(Qt::LeftButton, 2);
    settle();
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(data->clipboard, "id-c");
    EXPECT_EQ(data->broughtForward, (QList<WindowHandle>{kBrowser, kBrowser}));
}

// Where the window system tells of each change of the foreground window,
// the target follows at once and no clock runs; the same windows count.
TEST_F(MainformPaste, TheTargetFollowsTheWindowSystemsWordWithoutAClock)
{
    form.reset();
    data->tellsForegroundChanges = true;
    constexpr WindowHandle kEditor = 0x5002;
    data->foreground = kEditor;  // where the user started the program
    form = std::make_unique<mainform>();
    ASSERT_TRUE(form->Form_Load());
    form->show();
    EXPECT_FALSE(control<QTimer>(form, "Timer")->isActive());
    EXPECT_EQ(form->targetWindow(), kEditor);

    data->tellForeground(kBrowser);
    EXPECT_EQ(form->targetWindow(), kBrowser);
    data->tellForeground(data->handleOf(form.get()));
    QMessageBox notice(QMessageBox::NoIcon, "palquin", "notice", QMessageBox::Ok, form.get());
    notice.show();
    data->tellForeground(data->handleOf(&notice));
    EXPECT_EQ(form->targetWindow(), kBrowser);
    notice.hide();

    doubleClick(Qt::LeftButton, 1);
    EXPECT_EQ(data->pastesSent, 1);
    EXPECT_EQ(data->broughtForward, QList<WindowHandle>{kBrowser});

    // A target slow to come forward gets the paste as soon as the window
    // system tells it came, not at the next look.
    data->foregroundFollowsActivation = false;
    data->existingWindows.insert(kEditor);
    data->tellForeground(kEditor);
    data->tellForeground(data->handleOf(form.get()));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(data->broughtForward, (QList<WindowHandle>{kBrowser, kEditor}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paste()->state() == Paste::State::Confirming; },
                                Paste::kConfirmBoundMs / 2));
    data->tellForeground(kEditor);
    EXPECT_EQ(data->pastesSent, 2);
    data->foregroundFollowsActivation = true;

    // Closed, the window no longer follows.
    form->close();
    data->tellForeground(kBrowser);
    EXPECT_EQ(form->targetWindow(), kEditor);
}

// Each window of the program, not only the main one, is passed over when
// the target is noted: a notice box, a window of its own as the settings.
TEST_F(MainformPaste, NoWindowOfTheProgramBecomesTheTarget)
{
    QMessageBox notice(QMessageBox::NoIcon, "palquin", "notice", QMessageBox::Ok, form.get());
    QWidget settings;
    for (QWidget* own : {static_cast<QWidget*>(&notice), &settings}) {
        own->show();
        data->foreground = data->handleOf(own);
        QTest::qWait(250);
        EXPECT_EQ(form->targetWindow(), kBrowser) << own->metaObject()->className();
        own->hide();
    }
}

TEST_F(MainformPaste, WhereNothingCanPasteCopyingStillWorks)
{
    data->pasteSupported = false;
    doubleClick(Qt::LeftButton, 2);
    EXPECT_EQ(data->clipboard, "id-c");
    EXPECT_EQ(data->pastesSent, 0);
    EXPECT_TRUE(data->broughtForward.isEmpty());
}

// GNOME Shell without the program's extension: the notice gives the command
// that sets it up for this copy, and the login it then needs.
TEST_F(MainformPaste, OnGnomeWithoutTheExtensionTheNoticeSaysHowToPaste)
{
    data->pasteSupported = false;
    data->remedy = palquin::platform::WindowSystem::PasteRemedy::EnableShellExtension;
    doubleClick(Qt::LeftButton, 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownNotices().size(), 1);
    const QString notice = shownNotices()[0];
    EXPECT_TRUE(notice.contains(QCoreApplication::applicationFilePath() + " --install-desktop"))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("ログアウト"))) << notice.toStdString();
    EXPECT_EQ(data->clipboard, "id-c");
}

TEST_F(MainformPaste, WhereNothingCanPasteTheUserIsToldOnceARun)
{
    data->pasteSupported = false;
    doubleClick(Qt::LeftButton, 2);
    doubleClick(Qt::LeftButton, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownNotices().size(), 1);
    EXPECT_TRUE(shownNotices()[0].contains(QStringLiteral("コピーはできています")));
    EXPECT_EQ(data->clipboard, "id-b");
    // A new main window (its notice went with the old one) does not tell it again.
    form = std::make_unique<mainform>();
    ASSERT_TRUE(form->Form_Load());
    form->show();
    ASSERT_TRUE(shownNotices().isEmpty());
    doubleClick(Qt::LeftButton, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownNotices().isEmpty());
    EXPECT_EQ(data->clipboard, "id-a");
}

// A paste that does not happen says why in the log, once for each gesture.
TEST_F(MainformPaste, EachRefusedPasteIsLoggedOnceWithItsReason)
{
    palquin::pass::ForgetKey();
    palquin::ini::WriteIni(
        "date1", "date3P",
        palquin::testing::protectNow("secret-a", {"a", "id-a"}).stored.value());  // not d's
    QLineEdit* passBox = control<QLineEdit>(form, "view(1)");
    struct Case {
        const char* name;
        std::function<void()> refuse;  // sets the fake up to refuse
        std::function<void()> gesture;
        const char* reason;
    };
    const Case cases[] = {
        {"no paste on this desktop", [&] { data->pasteSupported = false; },
         [&] { doubleClick(Qt::LeftButton, 0); }, "type into no other window"},
        {"the target is gone", [&] { data->existingWindows.remove(kBrowser); },
         [&] { doubleClick(Qt::LeftButton, 1); }, "not brought forward"},
        {"the target stays behind", [&] { data->foregroundFollowsActivation = false; },
         [&] { doubleClick(Qt::LeftButton, 2); }, "not holding the keyboard in time"},
        {"a Pass that did not open, from the list", [] {}, [&] { doubleClick(Qt::RightButton, 3); },
         "the entry's Pass could not be opened"},
        {"a Pass that did not open, from its box", [] {},
         [&] {
             press(Qt::LeftButton, 3), release(Qt::LeftButton, 3);
             QTest::mouseClick(passBox, Qt::LeftButton, {}, QPoint(3, 3));
             QTest::mouseRelease(passBox, Qt::RightButton, {}, QPoint(3, 3));
         },
         "the entry's Pass could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->pasteSupported = true;
        data->existingWindows.insert(kBrowser);
        data->foregroundFollowsActivation = true;
        data->foreground = data->handleOf(form.get());
        c.refuse();
        for (int gesture = 1; gesture <= 2; ++gesture) {
            const palquin::testing::LogLines log;
            c.gesture();
            const QStringList lines = log.of("palquin.window", QtWarningMsg);
            ASSERT_EQ(lines.size(), 1) << log.all().join('\n').toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("palquin.window: no paste: "))
                        && lines[0].contains(c.reason))
                << lines[0].toStdString();
            EXPECT_FALSE(lines[0].contains(QStringLiteral("secret-a")));
        }
        EXPECT_EQ(data->pastesSent, 0);
    }
    palquin::testing::closeNotices();
    palquin::pass::ForgetKey();
}

TEST_F(MainformPaste, AutoHideShrinksToTheStripAndComesBack)
{
    auto* Lab = control<QLabel>(form, "Lab");
    auto* Fra_Settei = control<QFrame>(form, "Fra_Settei");
    auto* Timer1 = control<QTimer>(form, "Timer1");
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    ASSERT_TRUE(Timer1->isActive());
    const float width = form->widthTwips();
    const float height = form->heightTwips();
    const float left = form->leftTwips();

    data->underPointer = data->handleOf(form.get());  // pointer over our window
    QTest::qWait(600);
    EXPECT_FALSE(form->hidden());

    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        pointerLeaves(kDesktop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
        EXPECT_FLOAT_EQ(form->heightTwips(), 600);
        // As narrow as a captioned window may be, which still shows the
        // label whole: its full width, and its text within what is shown.
        EXPECT_GE(form->width(), Lab->width());
        EXPECT_LE(Lab->fontMetrics().horizontalAdvance(Lab->text()), form->width());
        EXPECT_LT(form->widthTwips(), 2900);
        EXPECT_FLOAT_EQ(form->leftTwips(), left);
        EXPECT_TRUE(Lab->isVisible());
        EXPECT_FALSE(Fra_Settei->isVisible());
        EXPECT_FALSE(Timer1->isActive());

        // The first touch: the pointer enters the label.
        data->underPointer = data->handleOf(form.get());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(Lab, &enter);
        EXPECT_FALSE(form->hidden());
        EXPECT_FLOAT_EQ(form->widthTwips(), width);
        EXPECT_FLOAT_EQ(form->heightTwips(), height);
        EXPECT_TRUE(Fra_Settei->isVisible());
        EXPECT_FALSE(Lab->isVisible());
        EXPECT_TRUE(Timer1->isActive());
    }
}

// The window manager frames the strip anew a while after it hid (openbox
// drops its bottom handle from a fixed border): the strip gets its outer
// height back then, at the window system's word where it tells and at one
// later look where it does not; nothing looks on a clock meanwhile, nor
// once the strip is right.
TEST_F(MainformPaste, TheStripKeepsItsHeightWhenItsFrameChangesLate)
{
    struct Case {
        const char* name;
        bool told;
    };
    const QMargins sizable(1, 24, 1, 6);
    const QMargins fixed(1, 24, 1, 1);
    const int stripHeight = 40;  // outer, frame included
    auto* Lab = control<QLabel>(form, "Lab");
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    for (const Case& c : {Case{"told", true}, Case{"never told", false}}) {
        SCOPED_TRACE(c.name);
        data->frame = sizable;
        data->tellsFrameChanges = c.told;
        pointerLeaves(kDesktop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
        EXPECT_EQ(form->height(), stripHeight - 30);

        QTest::qWait(100);  // the window system's reports of the shrinking
        int reads = data->frameReads;
        QTest::qWait(700);
        EXPECT_EQ(data->frameReads, reads) << "the strip looked at its frame on a clock";

        if (c.told)
            data->tellFrame(fixed);
        else
            data->frame = fixed;
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->height() == stripHeight - 25; }, 10000))
            << form->height();
        EXPECT_FLOAT_EQ(form->heightTwips(), 600);
        if (c.told) {
            // A strip put right many times over, as reports of sizes already
            // past do while it shrinks on a loaded machine, is put right
            // again after each.
            for (int k = 0; k < 20; ++k) {
                const QMargins edge = k % 2 == 0 ? QMargins(1, 24, 1, 4) : fixed;
                data->tellFrame(edge);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return form->height() == stripHeight - 24 - edge.bottom(); }, 10000))
                    << "change " << k << ": " << form->height();
            }
        }
        QTest::qWait(100);
        reads = data->frameReads;
        QTest::qWait(2500);  // longer than a clock that looked at all
        EXPECT_EQ(data->frameReads, reads) << "the strip went on looking once right";

        data->underPointer = data->handleOf(form.get());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(Lab, &enter);
        ASSERT_FALSE(form->hidden());
    }
}

// Where the window system cannot say what lies under the pointer (Wayland),
// the platform's own answer from the pointer's entering and leaving counts.
TEST_F(MainformPaste, AutoHideFollowsThePlatformsAnswerOverOurWindows)
{
    data->underPointer = 0;  // nothing known under the pointer
    data->pointerOverOwn = true;
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    QTest::qWait(600);
    EXPECT_FALSE(form->hidden());
    data->pointerOverOwn = false;
    pointerLeaves(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
}

// The window manager minimises the window and puts it back, and the pointer
// stays where the window is. Putting it back takes a moment (openbox grows
// it out of its icon), in which the desktop lies under the pointer; a look
// then must not take the window for left.
TEST_F(MainformPaste, AutoHideKeepsAWindowBackFromMinimisedWhole)
{
    auto* Timer1 = control<QTimer>(form, "Timer1");
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    const WindowHandle ours = data->handleOf(form.get());
    data->underPointer = ours;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        form->windowHandle()->setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }, 2000));
        data->underPointer = kDesktop;  // nothing of ours on the screen
        QTest::qWait(600);
        ASSERT_FALSE(form->hidden());

        // Back a little before the next look was due.
        QTest::qWait(qMax(0, Timer1->remainingTime() - 60));
        form->windowHandle()->setWindowState(Qt::WindowNoState);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isMinimized(); }, 2000));
        QTest::qWait(150);
        data->underPointer = ours;  // in place now
        QTest::qWait(600);
        EXPECT_FALSE(form->hidden());
    }
    // Back, and left: it hides as ever.
    pointerLeaves(kDesktop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
}

// The look comes once, a grace after the pointer left; coming back within
// the grace keeps the window, and over the window no clock runs.
TEST_F(MainformPaste, AutoHideLooksOnceAGraceAfterThePointerLeft)
{
    auto* Timer1 = control<QTimer>(form, "Timer1");
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    data->underPointer = data->handleOf(form.get());
    QTest::qWait(600);
    EXPECT_FALSE(Timer1->isActive());

    pointerLeaves(kDesktop);
    QTest::qWait(300);
    data->underPointer = data->handleOf(form.get());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(Timer1->isActive());
    data->underPointer = kDesktop;  // away again, unheard: nothing looks
    QTest::qWait(600);
    EXPECT_FALSE(form->hidden());

    pointerLeaves(kDesktop);
    QTest::qWait(400);
    EXPECT_FALSE(form->hidden());
    QTest::qWait(200);
    EXPECT_TRUE(form->hidden());
}

// Auto-hide stored on: however late the window system puts the window on
// screen, it is not hidden before the user has seen it; the grace runs from
// its first frame.
TEST_F(MainformPaste, AutoHideStoredOnLooksAGraceAfterTheFirstFrame)
{
    form.reset();
    QStringList file = kFile;
    file.replace(file.indexOf("jidou=0"), "jidou=1");
    data.write(file);
    data->underPointer = kDesktop;
    form = std::make_unique<mainform>();
    ASSERT_TRUE(form->Form_Load());
    ASSERT_TRUE(form->autoHide());
    QTest::qWait(800);  // a window system slow to map the window
    EXPECT_FALSE(form->hidden());
    EXPECT_FALSE(control<QTimer>(form, "Timer1")->isActive());

    form->show();
    EXPECT_FALSE(form->hidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
}

TEST_F(MainformPaste, ClosingAsAStripSavesTheSizeFromBefore)
{
    control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
    data->underPointer = 0x7777;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->hidden(); }, 10000));
    form->close();
    EXPECT_EQ(palquin::ini::ReadIni("settei", "Width"), "4500");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "Height"), "4500");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "jidou"), "1");
}

TEST_F(MainformPaste, TemaeAsksForTheTopmostGroup)
{
    auto* temae = control<CheckBox>(form, "temae");
    temae->setCheckState(Qt::Checked);
    temae->setCheckState(Qt::Unchecked);
    ASSERT_EQ(data->topmostRequests.size(), 2);
    EXPECT_TRUE(data->topmostRequests[0].second);
    EXPECT_FALSE(data->topmostRequests[1].second);
}

// A desktop that keeps no window on top: the check box is kept and stored as
// usual, and the user hears once that it does nothing there.
TEST_F(MainformPaste, TemaeWhereNothingStaysOnTopIsStoredAndToldOnce)
{
    data->keepsWindowsOnTop = false;
    auto* temae = control<CheckBox>(form, "temae");
    for (int i = 0; i < 2; ++i) {
        temae->setCheckState(Qt::Checked);
        temae->setCheckState(Qt::Unchecked);
    }
    temae->setCheckState(Qt::Checked);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownNotices().size(), 1);
    EXPECT_TRUE(shownNotices()[0].contains(QStringLiteral("常に手前")));
    EXPECT_EQ(data->topmostRequests.size(), 5);
    EXPECT_EQ(temae->value(), 1);
    form->close();
    EXPECT_EQ(palquin::ini::ReadIni("settei", "temae"), "1");
}

// The layout after a change of size, in twips of the outer size.
struct LayoutCase {
    float askWidth, askHeight;
    float width, height, viewWidth, labPassLeft, passLeft, listWidth, frameLeft, listHeight;
};

class MainformLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    DataFolder data;
};

TEST_P(MainformLayout, PlacesTheControls)
{
    const LayoutCase& c = GetParam();
    mainform form;
    form.setWidthTwips(c.askWidth);
    form.setHeightTwips(c.askHeight);
    auto twips = [](int px) { return float(px) * 15; };
    EXPECT_FLOAT_EQ(form.widthTwips(), c.width);
    EXPECT_FLOAT_EQ(form.heightTwips(), c.height);
    EXPECT_NEAR(twips(control<QLineEdit>(&form, "view(0)")->width()), c.viewWidth, 8);
    EXPECT_NEAR(twips(control<QLineEdit>(&form, "view(1)")->width()), c.viewWidth, 8);
    EXPECT_NEAR(twips(control<QLabel>(&form, "Lab_Pass")->x()), c.labPassLeft, 8);
    EXPECT_NEAR(twips(control<QLineEdit>(&form, "view(1)")->x()), c.passLeft, 8);
    EXPECT_NEAR(twips(control<ListBox>(&form, "list")->width()), c.listWidth, 8);
    EXPECT_NEAR(twips(control<QFrame>(&form, "Fra_Settei")->x()), c.frameLeft, 8);
    EXPECT_NEAR(twips(control<ListBox>(&form, "LName")->height()), c.listHeight, 8);
    EXPECT_NEAR(twips(control<ListBox>(&form, "list")->height()), c.listHeight, 8);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainformLayout,
                         ::testing::Values(
                             // Too small: snaps to the least size.
                             LayoutCase{2000, 1500, 2900, 2505, 1000, 1300, 1730, 1575, 0, 1505},
                             LayoutCase{4900, 3000, 4900, 3000, 2000, 2300, 2730, 3575, 1000,
                                        2000}));
