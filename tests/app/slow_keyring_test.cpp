// Start-up with a keyring that answers late: the main window comes up at
// once, in its stored place and size and not collapsed, its IDs and plain
// Passes work, and a sealed Pass waits for the key and then shows.

#include "app/windows.h"
#include "data/ini.h"
#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "mainwindow/paste.h"
#include "support/await.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "support/notices.h"
#include "widgets/listbox.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using palquin::mainwindow::mainform;
using palquin::mainwindow::Paste;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::ListBox;
using palquin::widgets::SecretLineEdit;
namespace pass = palquin::pass;

namespace {

constexpr palquin::platform::WindowHandle kBrowser = 0x5001;
// Longer than several ticks of every timer of the main window.
constexpr int kKeyringAnswersAfterMs = 1500;

class SlowKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        pass::ForgetKey();
        const pass::Entry entry{QStringLiteral("sealed"), QStringLiteral("id-sealed")};
        const QString sealed =
            palquin::testing::protectNow(QStringLiteral("封じたPass"), entry).stored.value();
        // Auto-hide on, the pointer away from the window: a tick of its
        // auto-hide timer during start-up would collapse it to its strip.
        data.write({"[settei]", "jidou=1", "user=1", "user1=web", "syoki=0", "left=1500",
                    "top=1500", "Width=4500", "Height=4500", "temae=0", "[date1]", "kazu=1",
                    "date0=plain", "date0U=id-plain", "date0P=plain-pass", "date1=sealed",
                    "date1U=id-sealed", "date1P=" + sealed});
        data->existingWindows.insert(kBrowser);
        data->underPointer = kBrowser;
        pass::ForgetKey();
        palquin::widgets::forgetNoticesShown();
        data->keys.answerAfterMs = kKeyringAnswersAfterMs;
        palquin::app::installWindowSwitch();
        form = palquin::app::openMainWindow();
        ASSERT_TRUE(form);
        // The read starts once the window has drawn itself.
        ASSERT_TRUE(palquin::testing::runUntil([] { return pass::KeyPending(); }, 5000));
    }
    void TearDown() override
    {
        palquin::testing::closeNotices();
        delete form.data();
        pass::ForgetKey();
    }

    // The Pass box says that its Pass waits for the key.
    bool passWaiting() const
    {
        const QString shown = control<QLineEdit>(form, "view(1)")->placeholderText();
        return shown == palquin::widgets::kPassWaiting;
    }
    QWidget* listArea() const { return control<ListBox>(form, "list")->viewport(); }
    QPoint itemCentre(int row) const
    {
        auto* list = control<ListBox>(form, "list");
        return list->visualItemRect(list->item(row)).center();
    }
    void click(Qt::MouseButton button, int row)
    {
        QTest::mousePress(listArea(), button, {}, itemCentre(row));
        QTest::mouseRelease(listArea(), button, {}, itemCentre(row));
    }
    // The right double-click: its last release pastes the Pass.
    void rightDoubleClick(int row)
    {
        click(Qt::RightButton, row);
        QTest::mouseDClick(listArea(), Qt::RightButton, {}, itemCentre(row));
        QTest::mouseRelease(listArea(), Qt::RightButton, {}, itemCentre(row));
        EXPECT_TRUE(palquin::testing::runUntil(
            [&] { return control<Paste>(form, "paste")->state() == Paste::State::Idle; }, 2000));
    }
    bool anyNotice() const { return !palquin::testing::shownNotices().isEmpty(); }
    // Every notice that comes up from here on, closed as it comes, as the
    // user would.
    void recordNotices()
    {
        QObject::connect(&answering_, &QTimer::timeout, [this] {
            notices += palquin::testing::shownNotices();
            palquin::testing::closeNotices();
        });
        answering_.start(10);
    }
    QStringList notices;

    DataFolder data;
    QPointer<mainform> form;

private:
    QTimer answering_;
};

}  // namespace

TEST_F(SlowKeyring, TheWindowComesUpAtOnceAndNoTimerRanInsideTheKeyRead)
{
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_GT(data->keys.callsUnanswered(), 0) << "start-up must not wait for the keyring";
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->hidden()) << "a timer ticked inside the key read";
    EXPECT_EQ(form->leftTwips(), 1500);
    EXPECT_EQ(form->widthTwips(), 4500);
    EXPECT_EQ(form->heightTwips(), 4500);
}

TEST_F(SlowKeyring, IdsAndPlainPassesWorkAndASealedPassWaitsForTheKey)
{
    data->underPointer = data->handleOf(form);  // keeps the window open from here on
    data->foreground = kBrowser;
    // The target timer notes the browser; bounded, not timed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->targetWindow() == kBrowser; }, 10000));
    data->foreground = data->handleOf(form);

    // Before the key: the ID and a plain Pass at once.
    click(Qt::LeftButton, 0);
    EXPECT_EQ(data->clipboard, "id-plain");
    click(Qt::RightButton, 0);
    EXPECT_EQ(data->clipboard, "plain-pass");

    // A sealed Pass: the ID shows, the Pass box says it waits, and a Pass
    // gesture copies and pastes nothing and says so in the caption and, at
    // once and once, in a notice.
    click(Qt::LeftButton, 1);
    EXPECT_EQ(data->clipboard, "id-sealed");
    EXPECT_EQ(control<QLineEdit>(form, "view(0)")->text(), "id-sealed");
    EXPECT_TRUE(passWaiting());
    EXPECT_TRUE(control<SecretLineEdit>(form, "view(1)")->text().isEmpty());
    const int pastes = data->pastesSent;
    rightDoubleClick(1);
    EXPECT_TRUE(data->clipboard.isEmpty());
    EXPECT_EQ(data->pastesSent, pastes);
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("キーリングの鍵を待っています")));
    auto* passBox = control<QLineEdit>(form, "view(1)");
    QTest::mouseRelease(passBox, Qt::RightButton, {}, passBox->rect().center());
    EXPECT_EQ(data->pastesSent, pastes);
    EXPECT_TRUE(data->clipboard.isEmpty());
    EXPECT_TRUE(pass::KeyPending()) << "the test ran past the keyring's answer";
    QCoreApplication::processEvents();
    EXPECT_EQ(palquin::testing::shownNotices(),
              QStringList{pass::problemMessage(pass::Problem::OpenKeyPending)});
    palquin::testing::closeNotices();

    // The key comes: the Pass shows, the clipboard keeps what it has, no
    // notice; the gesture works from now on.
    data->clipboard = "the user's own";
    ASSERT_TRUE(palquin::testing::runUntil([] { return !pass::KeyPending(); }));
    EXPECT_FALSE(passWaiting());
    EXPECT_EQ(control<SecretLineEdit>(form, "view(1)")->text(), "封じたPass");
    EXPECT_EQ(data->clipboard, "the user's own");
    QCoreApplication::processEvents();
    EXPECT_FALSE(anyNotice());
    rightDoubleClick(1);
    EXPECT_EQ(data->clipboard, "封じたPass");
    EXPECT_EQ(data->pastesSent, pastes + 1);
}

// The keyring asks for its unlock and the user dismisses it, or lets it be:
// the answer comes late. A Pass gesture meanwhile is told at once why it gets
// nothing, the late answer once why the Pass will not come; nothing twice.
TEST_F(SlowKeyring, APassGestureBeforeAFailedKeyReadIsToldAtOnceAndEachReasonOnce)
{
    data->keys.answer = palquin::platform::MemoryKeyStore::Answer::LockedRefusing;
    data->underPointer = data->handleOf(form);
    recordNotices();
    click(Qt::LeftButton, 1);
    EXPECT_TRUE(passWaiting());
    rightDoubleClick(1);
    ASSERT_TRUE(palquin::testing::runUntil([&] { return !notices.isEmpty(); }, 1000));
    EXPECT_TRUE(pass::KeyPending()) << "told at the gesture, not with the answer";
    EXPECT_EQ(notices, QStringList{pass::problemMessage(pass::Problem::OpenKeyPending)});

    ASSERT_TRUE(palquin::testing::runUntil([] { return !pass::KeyPending(); }));
    EXPECT_FALSE(passWaiting());
    EXPECT_TRUE(control<SecretLineEdit>(form, "view(1)")->text().isEmpty());
    ASSERT_TRUE(palquin::testing::runUntil([&] { return notices.size() == 2; }, 2000));
    EXPECT_EQ(notices.last(), pass::problemMessage(pass::Problem::OpenLocked));
    rightDoubleClick(1);
    click(Qt::LeftButton, 1);
    palquin::testing::runUntil([] { return false; }, 100);
    EXPECT_EQ(notices.size(), 2) << "told once: " << notices.join(" / ").toStdString();
}

TEST_F(SlowKeyring, AKeyReadThatFailsIsToldOnceWhenThePassWaitingForItGivesUp)
{
    // From here the keyring is locked: the late answer says so.
    data->keys.answer = palquin::platform::MemoryKeyStore::Answer::LockedRefusing;
    data->underPointer = data->handleOf(form);
    click(Qt::LeftButton, 1);
    EXPECT_TRUE(passWaiting());
    ASSERT_TRUE(palquin::testing::runUntil([] { return !pass::KeyPending(); }));
    EXPECT_FALSE(passWaiting());
    EXPECT_TRUE(control<SecretLineEdit>(form, "view(1)")->text().isEmpty());
    QStringList told;
    palquin::testing::runUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    told << box->text();
                    box->close();
                }
            }
            return !told.isEmpty();
        },
        2000);
    EXPECT_EQ(told, QStringList{pass::problemMessage(pass::Problem::OpenLocked)});
    click(Qt::LeftButton, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(anyNotice()) << "told once";
}
