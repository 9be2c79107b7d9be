// Entry editing: add, change, delete with its shift, clear, emptying the
// boxes, the keyring refusing, what the boxes accept and Enter from box to box.

#include "settings_support.h"
#include "support/await.h"
#include "support/notices.h"
#include "support/unbound_passes.h"

#include "data/pass.h"
#include "profile/cp932.h"
#include "widgets/listbox.h"
#include "widgets/look.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <optional>
#include <string_view>

using palquin::settings::Jsettei;
using namespace palquin::testing;
namespace pass = palquin::pass;
namespace widgets = palquin::widgets;

namespace {

class SettingsEntries : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Genre 1: five entries, entry 2 without its ID key, some Passes
        // sealed, some plain from an older file.
        e = {sealedEntry("メール", "taro", "pw-0"),
             {"銀行", "t-1234", "plain-1"},
             sealedEntry("買い物", "", "pw-2"),
             sealedEntry("ゲーム", "g3", "pw-3"),
             {"地図", "m4", "plain-4"}};
        QStringList lines = {"[settei]",     "user=4",   "user1=ウェブ",
                             "user2=消した", "user3=空", "user4=一つ"};
        lines << genreLines(1, e);
        // Genre 2 was cleared while it held three entries: the keys stay.
        lines << genreLines(2, {{"古0", "o0", "op0"}, {"古1", "o1", "op1"}, {"古2", "o2", "op2"}});
        lines[lines.indexOf("kazu=2")] = "kazu=-1";
        lines << genreLines(3, {});
        lines << genreLines(4, {sealedEntry("唯一", "u0", "pw-u")});
        open(lines);
    }

    void store(const QString& section, int i, const StoredEntry& entry)
    {
        model.set(section, QStringLiteral("date%1").arg(i), entry.name);
        model.set(section, QStringLiteral("date%1U").arg(i), entry.id);
        model.set(section, QStringLiteral("date%1P").arg(i), entry.pass);
    }
    QStringList boxes() const
    {
        return textsOf(form.get(), {"Tuika_Name", "Tuika_ID", "Tuika_Pass"});
    }

    std::vector<StoredEntry> e;
};

}  // namespace

TEST_F(SettingsEntries, AddWritesTheNewEntryLastWithItsPassSealed)
{
    struct Case {
        const char* name;
        int genre, chosen, index;  // the new entry's index
        QStringList before;  // the list before
    };
    const Case cases[] = {
        {"empty genre", 2, -1, 0, {}},
        {"cleared genre reuses index 0", 1, -1, 0, {}},
        {"after the chosen entry's genre mates",
         0,
         1,
         5,
         {"メール", "銀行", "買い物", "ゲーム", "地図"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseGenre(c.genre);
        if (c.chosen >= 0)
            chooseEntry(c.chosen);
        fill("新しい", "new-id", "新しいPass");
        click(form, "Ctuika");

        const QString section = QStringLiteral("date%1").arg(c.genre + 1);
        const QString storedPass = fileValue(section, QStringLiteral("date%1P").arg(c.index));
        EXPECT_TRUE(storedPass.startsWith(pass::kMark));
        EXPECT_EQ(opened({"新しい", "new-id", storedPass}), "新しいPass");
        model.set(section, "kazu", QString::number(c.index));
        store(section, c.index, {"新しい", "new-id", storedPass});
        expectFile();
        EXPECT_EQ(items(control<ListBox>(form, "list")), c.before + QStringList{"新しい"});
        EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), c.chosen);
        EXPECT_EQ(form->entryChosen(), c.chosen >= 0);
        EXPECT_EQ(boxes(), QStringList({"", "", ""}));
    }
}

// Typed as Linux input methods type them, 〜 and − are stored where Windows
// has them, read back as Windows reads them, and the Pass opens under the
// name and ID as they read back.
TEST_F(SettingsEntries, JapaneseAsLinuxTypesItIsStored)
{
    chooseGenre(2);
    auto* name = control<QLineEdit>(form, "Tuika_Name");
    QInputMethodEvent commit;  // as an input method hands over what was typed
    commit.setCommitString(QString::fromUtf8("東京〜大阪"));
    QApplication::sendEvent(name, &commit);
    EXPECT_EQ(name->text(), QString::fromUtf8("東京〜大阪"));
    control<QLineEdit>(form, "Tuika_ID")->setText(QString::fromUtf8("a−b"));
    control<SecretLineEdit>(form, "Tuika_Pass")->setText(QString::fromUtf8("p〜w"));
    click(form, "Ctuika");

    EXPECT_TRUE(data.bytes().contains(palquin::profile::cp932::encode(u"date0=東京") + "\x81\x60"));
    const StoredEntry stored{fileValue("date3", "date0"), fileValue("date3", "date0U"),
                             fileValue("date3", "date0P")};
    EXPECT_EQ(stored.name, QString::fromUtf8("東京～大阪"));
    EXPECT_EQ(stored.id, QString::fromUtf8("a－b"));
    EXPECT_EQ(opened(stored), QString::fromUtf8("p〜w"));  // the Pass is sealed as typed
    EXPECT_EQ(items(control<ListBox>(form, "list")), QStringList{stored.name});
    chooseEntry(0);
    EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), QString::fromUtf8("p〜w"));
}

TEST_F(SettingsEntries, ChangeRewritesOnlyTheChosenEntryAndSealsAPlainPass)
{
    chooseEntry(1);  // its Pass is plain, from an older file
    EXPECT_EQ(boxes(), QStringList({"銀行", "t-1234", "plain-1"}));
    control<QLineEdit>(form, "Tuika_Name")->setText("銀行２");
    click(form, "Chenkou");

    const QString storedPass = fileValue("date1", "date1P");
    EXPECT_TRUE(storedPass.startsWith(pass::kMark));
    EXPECT_EQ(opened({"銀行２", "t-1234", storedPass}), "plain-1");
    EXPECT_EQ(opened({"銀行", "t-1234", storedPass}), "") << "sealed for the name as changed";
    store("date1", 1, {"銀行２", "t-1234", storedPass});
    expectFile();
    EXPECT_EQ(items(control<ListBox>(form, "list")),
              QStringList({"メール", "銀行２", "買い物", "ゲーム", "地図"}));
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), 1);
    EXPECT_TRUE(form->entryChosen());
    EXPECT_EQ(boxes(), QStringList({"", "", ""}));

    // The entry without an ID key gets one.
    chooseEntry(2);
    fill("買い物", "shop", "pw-2b");
    click(form, "Chenkou");
    store("date1", 2, {"買い物", "shop", fileValue("date1", "date2P")});
    expectFile();
    EXPECT_EQ(opened({"買い物", "shop", fileValue("date1", "date2P")}), "pw-2b");
}

// A file and keyring of the time before Passes were bound to their entries:
// the older form opens, and a change stores it bound, under the same key.
TEST_F(SettingsEntries, APassBoundToNoEntryOpensAndAChangeBindsIt)
{
    data->keys.clear();
    holdUnboundKey(data->keys);
    ASSERT_TRUE(reloadKey());
    const UnboundPass& old = kUnboundPasses[1];
    QStringList lines = {"[settei]", "user=1", "user1=ウェブ"};
    lines << genreLines(1, {{"古い", "old-id", old.stored}, {"他", "o", kUnboundPasses[0].stored}});
    open(lines);

    chooseEntry(0);
    EXPECT_EQ(boxes(), QStringList({"古い", "old-id", old.pass}));
    click(form, "Chenkou");
    const QString now = fileValue("date1", "date0P");
    EXPECT_TRUE(now.startsWith(pass::kMark));
    EXPECT_EQ(opened({"古い", "old-id", now}), old.pass);
    EXPECT_EQ(opened({"他", "o", now}), "");
    model.set("date1", "date0P", now);
    expectFile();  // the other entry keeps its older form until it is written
    EXPECT_TRUE(data->keys.writtenNames().isEmpty()) << "no new key";

    chooseEntry(0);
    EXPECT_EQ(boxes(), QStringList({"古い", "old-id", old.pass}));
}

TEST_F(SettingsEntries, DeleteShiftsTheEntriesBehindDownAsStored)
{
    struct Case {
        int deleted;
        std::vector<int> now;  // the former indexes now at 0 .. 3
        int selected;
    };
    const Case cases[] = {{0, {1, 2, 3, 4}, 0}, {1, {0, 2, 3, 4}, 1}, {4, {0, 1, 2, 3}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        SetUp();
        chooseEntry(c.deleted);
        const BoxSeen box = clickAnswering(control<QPushButton>(form, "Csakujo"), Answer::Ok);
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.title, "Palquin");
        EXPECT_EQ(box.text, "選択中の 認証Pass が消えます\nよろしいですか？");
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.defaultButton, QMessageBox::Ok);

        model.set("date1", "kazu", "3");
        QStringList listed;
        for (int i = 0; i < 4; ++i) {
            if (c.now[i] != i)
                store("date1", i, e[c.now[i]]);  // a missing ID arrives as an empty key
            listed << e[c.now[i]].name;
        }
        expectFile();  // index 4 keeps what it held: the last entry, or the deleted one
        EXPECT_EQ(items(control<ListBox>(form, "list")), listed);
        EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), c.selected);
        EXPECT_TRUE(form->entryChosen());
        const StoredEntry& shown = e[c.now[c.selected]];
        EXPECT_EQ(boxes(), QStringList({shown.name, shown.id, opened(shown)}));
    }
}

TEST_F(SettingsEntries, DeletingTheOnlyEntryEmptiesTheListAndAddReusesIndexZero)
{
    chooseGenre(3);
    chooseEntry(0);
    clickAnswering(control<QPushButton>(form, "Csakujo"), Answer::Ok);
    model.set("date4", "kazu", "-1");
    expectFile();
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), -1);
    EXPECT_FALSE(form->entryChosen());

    fill("次", "next", "pw-next");
    click(form, "Ctuika");
    model.set("date4", "kazu", "0");
    store("date4", 0, {"次", "next", fileValue("date4", "date0P")});
    expectFile();
    EXPECT_EQ(items(control<ListBox>(form, "list")), QStringList{"次"});
}

TEST_F(SettingsEntries, ClearEmptiesTheGenreAndKeepsItsKeysAndTheBoxes)
{
    chooseEntry(2);
    const BoxSeen box = clickAnswering(control<QPushButton>(form, "Csclear"), Answer::Ok);
    EXPECT_EQ(box.title, "Palquin");
    EXPECT_EQ(box.text, "選択中のジャンルの全ての 認証Pass が消えます\nよろしいですか？");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.defaultButton, QMessageBox::Ok);
    model.set("date1", "kazu", "-1");
    expectFile();
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
    EXPECT_FALSE(form->entryChosen());
    EXPECT_EQ(boxes(), QStringList({"買い物", "", "pw-2"}));
}

TEST_F(SettingsEntries, EmptyingTheBoxesKeepsTheChoiceAndAChangeThenDoesNothing)
{
    chooseEntry(3);
    click(form, "Command2");
    EXPECT_EQ(boxes(), QStringList({"", "", ""}));
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), 3);
    EXPECT_TRUE(form->entryChosen());
    click(form, "Chenkou");
    expectFile();
}

TEST_F(SettingsEntries, NoKeyringStoresNothingAndSaysSoOnce)
{
    using Button = const char*;  // a button's object name
    for (Button button : {"Ctuika", "Chenkou"}) {
        pass::ForgetKey();
        data->keys.answer = palquin::platform::MemoryKeyStore::Answer::Unreachable;
        chooseEntry(1);
        fill("名前", "id", "秘密");
        // Told once the keyring's answer has returned, not inside it.
        const std::vector<BoxSeen> seen = answeringEveryBox([&] { click(form, button); });
        ASSERT_EQ(seen.size(), 1u);
        const BoxSeen& box = seen[0];
        EXPECT_EQ(box.title, "Palquin");
        EXPECT_EQ(box.text, pass::problemMessage(pass::Problem::ProtectNoKeyring));
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        expectFile();
        EXPECT_EQ(items(control<ListBox>(form, "list")),
                  QStringList({"メール", "銀行", "買い物", "ゲーム", "地図"}));
        EXPECT_EQ(boxes(), QStringList({"名前", "id", "秘密"}));
    }
}

TEST_F(SettingsEntries, BoxesRefuseWhatWouldNotReadBackWholeAndSayWhy)
{
    struct Case {
        const char* name;
        BoxOf box;
        QString text;
        QString said;  // the tooltip at the box; empty when the text is taken
    };
    const QString kanji127(127, QChar(0x6F22));  // 漢, two bytes each
    const QString tooLong = "長すぎるため入力できません";
    auto notStorable = [](const QString& c) {
        return "「" + c + "」は保存できない文字のため入力できません";
    };
    const Case cases[] = {
        {"254 bytes", "Tuika_Name", QString(254, 'a'), ""},
        {"255 bytes", "Tuika_Name", QString(255, 'a'), tooLong},
        {"254 bytes of kanji", "Tuika_ID", kanji127, ""},
        {"256 bytes of kanji", "Tuika_ID", kanji127 + "漢", tooLong},
        {"genre name too long", "Ttuika", QString(255, 'g'), tooLong},
        {"NEC circled digit", "Tuika_Name", "①髙", ""},
        {"not in the code page", "Tuika_Name", "café", notStorable("é")},
        {"emoji in a name", "Ttuika", "猫😀", notStorable("😀")},
        {"yen sign", "Tuika_ID", "¥100", notStorable("¥")},
        {"too long and not storable", "Tuika_ID", QString(300, 'a') + "é", notStorable("é")},
        {"longest Pass", "Tuika_Pass", QString(pass::kMaxPassBytes, 'p'), ""},
        {"Pass one byte over", "Tuika_Pass", QString(pass::kMaxPassBytes + 1, 'p'), tooLong},
        {"Pass of any characters", "Tuika_Pass", "café😀①", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = control<QLineEdit>(form, c.box);
        setTextOf(box, QString());
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QGuiApplication::clipboard()->setText(c.text);
        pasteInto(box);
        const bool taken = c.said.isEmpty();
        EXPECT_EQ(textOf(box), taken ? c.text : QString());
        EXPECT_EQ(QToolTip::isVisible(), !taken);
        if (!taken) {
            EXPECT_EQ(QToolTip::text(), c.said);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box to answer";
        }
    }

    // Typing, one key at a time, stops at the same limits, and says so; the
    // next key takes the word away.
    const auto type = [](QLineEdit* box, const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &press);
        }
    };
    struct Typed {
        BoxOf box;
        QString before, typed, after, said;
    };
    const Typed typing[] = {
        {"Tuika_Name", QString(253, 'a'), "bc", QString(253, 'a') + "b", tooLong},
        {"Tuika_ID", "ab", "cé", "abc", notStorable("é")},
        {"Ttuika", QString(252, 'g'), "漢字", QString(252, 'g') + "漢", tooLong},
        {"Tuika_Pass", QString(pass::kMaxPassBytes - 2, 'p'), "xé",
         QString(pass::kMaxPassBytes - 2, 'p') + "x", tooLong},
    };
    for (const Typed& t : typing) {
        SCOPED_TRACE(t.typed.toStdString());
        QLineEdit* box = control<QLineEdit>(form, t.box);
        setTextOf(box, t.before);
        box->end(false);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        type(box, t.typed);
        EXPECT_EQ(textOf(box), t.after);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), t.said);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000));
    }

    // A plain Pass from an older file longer than the limit can be
    // shortened; storing it as it is says why it cannot be, and stores nothing.
    const QString oldPass(pass::kMaxPassBytes + 10, 'o');
    widgets::SecretLineEdit* passBox = control<SecretLineEdit>(form, "Tuika_Pass");
    passBox->setText(oldPass);
    passBox->end(false);
    QTest::keyClick(passBox, Qt::Key_Backspace);
    EXPECT_EQ(passBox->text(), oldPass.chopped(1));
    fill("n", "i", oldPass);
    const std::vector<BoxSeen> seen = answeringEveryBox([&] { click(form, "Ctuika"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, pass::problemMessage(pass::Problem::ProtectTooLong));
    expectFile();
}

// Whatever way text comes into a box, the box takes it whole or not at all
// and says why, but for one line break ending it, which it drops and says
// so; what the box then shows is what add stores.
TEST_F(SettingsEntries, EveryBoxTakesWhatComesInWholeOrNotAtAllWhateverWayItComes)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto viaClipboard = [](std::function<void(QLineEdit*)> paste) {
        return [paste](QLineEdit* box, const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            paste(box);
        };
    };
    const struct {
        const char* name;
        std::function<void(QLineEdit*, const QString&)> put;
    } ways[] = {
        {"Ctrl+V",
         viaClipboard([](QLineEdit* b) { QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); })},
        {"Shift+Insert",
         viaClipboard([](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Insert, Qt::ShiftModifier); })},
        {"context menu", viaClipboard([](QLineEdit* b) {
             QContextMenuEvent opening(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                       b->mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(b, &opening);
             QWidget* menu = QApplication::activePopupWidget();
             ASSERT_TRUE(menu);
             QTest::keyClick(menu, Qt::Key_P);  // its "&Paste"
             EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
         })},
        {"drop",
         [](QLineEdit* b, const QString& text) {
             QMimeData dragged;
             dragged.setText(text);
             const QPoint end(b->width() - 2, b->height() / 2);
             QDragEnterEvent enter(end, Qt::CopyAction, &dragged, Qt::LeftButton, {});
             QApplication::sendEvent(b, &enter);
             QDropEvent drop(end, Qt::CopyAction, &dragged, Qt::LeftButton, {});
             QApplication::sendEvent(b, &drop);
         }},
        {"input method",
         [](QLineEdit* b, const QString& text) {
             QInputMethodEvent commit;
             commit.setCommitString(text);
             QApplication::sendEvent(b, &commit);
         }},
        {"typed",
         [](QLineEdit* b, const QString& text) {
             for (const QChar c : text) {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                 QApplication::sendEvent(b, &press);
                 QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                 QApplication::sendEvent(b, &release);
             }
         }},
    };

    const QString tooLong = "長すぎるため入力できません";
    const QString lineBreak = "改行は入力できません";
    const QString dropped = "末尾の改行を取り除きました";
    auto notStorable = [](const QString& c) {
        return "「" + c + "」は保存できない文字のため入力できません";
    };
    const QString kLong(300, 'x');
    struct Outcome {
        QString taken;  // what of the text the box takes: null when it refuses it
        QString said;  // its tooltip; empty when it says nothing
    };
    const struct {
        const char* name;
        QString text;
        Outcome outcome;
        std::optional<Outcome> ofPass = {};  // when the Pass box takes it otherwise
    } cases[] = {
        {"longer than any box", kLong, {{}, tooLong}},
        {"longer than a line edit holds", QString(40000, 'x'), {{}, tooLong}},
        {"a line break at the end", "new-id\n", {"new-id", dropped}},
        {"CR LF at the end", "new-id\r\n", {"new-id", dropped}},
        {"CR at the end", "new-id\r", {"new-id", dropped}},
        {"a line break inside", "new\nid", {{}, lineBreak}},
        {"two line breaks at the end", "new-id\n\n", {{}, lineBreak}},
        {"NUL", QString::fromUtf16(u"new\0id", 6), {{}, notStorable("NUL")}},
        {"a character code page 932 lacks", "café", {{}, notStorable("é")}, Outcome{"café", ""}},
    };
    const struct {
        BoxOf name;
        int fits;  // ASCII characters
    } limits[] = {{"Ttuika", 254},
                  {"Tuika_Name", 254},
                  {"Tuika_ID", 254},
                  {"Tuika_Pass", pass::kMaxPassBytes}};

    const QString before = "ab";
    const QString marker = "-";  // a tooltip up before, that no box says
    chooseGenre(2);  // no entries yet
    int added = 0;
    for (const auto& b : limits) {
        QLineEdit* box = control<QLineEdit>(form, b.name);
        const bool passBox = b.name == std::string_view("Tuika_Pass");
        for (const auto& c : cases) {
            const Outcome& o = passBox && c.ofPass ? *c.ofPass : c.outcome;
            for (const auto& w : ways) {
                // Keys come one at a time and type no line break: of a long
                // text the box takes the keys that fit, refusing the others.
                const bool typing = w.name == std::string_view("typed");
                if (typing && c.text != kLong)
                    continue;
                SCOPED_TRACE(std::string(b.name) + ", " + c.name + ", " + w.name);
                // The offscreen platform takes the window's activation away
                // some time after a menu closed, and the tooltip with it.
                QCoreApplication::processEvents();
                form->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
                setTextOf(box, before);
                box->end(false);
                QToolTip::showText(QPoint(0, 0), marker);
                w.put(box, c.text);
                const QString shown = textOf(box);
                if (typing) {
                    EXPECT_EQ(shown, before + c.text.left(b.fits - before.size()));
                    QTest::qWait(400);  // longer than a tooltip takes to go
                } else {
                    EXPECT_EQ(shown, o.taken.isNull() ? before : before + o.taken);
                }
                if (o.said.isEmpty()) {
                    EXPECT_TRUE(!QToolTip::isVisible() || QToolTip::text() == marker)
                        << QToolTip::text().toStdString();
                } else {
                    EXPECT_TRUE(QToolTip::isVisible());
                    EXPECT_EQ(QToolTip::text(), o.said);
                }
            }
            if (b.name == std::string_view("Ttuika"))
                continue;
            // Add stores what the box shows after the last way, with the
            // other boxes filled.
            SCOPED_TRACE(std::string(b.name) + ", " + c.name + ", added");
            for (BoxOf other : {"Tuika_Name", "Tuika_ID", "Tuika_Pass"}) {
                if (other != std::string_view(b.name))
                    setTextOf(control<QLineEdit>(form, other), "o");
            }
            const QStringList typed = boxes();
            click(form, "Ctuika");
            const auto stored = [&](const char* key) {
                return fileValue("date3", QString::fromLatin1(key).arg(added));
            };
            EXPECT_EQ(
                QStringList({stored("date%1"), stored("date%1U"),
                             opened({stored("date%1"), stored("date%1U"), stored("date%1P")})}),
                typed);
            ++added;
        }
    }
}

// Qt takes every tooltip down when a window gets the focus, and on X11 the
// window gets it back a moment after a menu closed, as after its Paste: a
// word said just before is said again then, but not once a key took it away
// or after a while.
TEST_F(SettingsEntries, AWordSaidAsTheWindowGetsTheFocusBackIsSaidAgain)
{
    QWidget elsewhere;
    elsewhere.show();
    QLineEdit* box = control<QLineEdit>(form, "Tuika_ID");
    const auto leaveAndComeBack = [&] {
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        EXPECT_FALSE(QToolTip::isVisible());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    };
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        bool saidAgain;
    } cases[] = {
        {"at once", [] {}, true},
        {"after a key", [box] { QTest::keyClick(box, Qt::Key_End); }, false},
        {"after a while", [] { QTest::qWait(1100); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        box->setFocus();
        QGuiApplication::clipboard()->setText(QString(300, 'x'));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(QToolTip::text(), "長すぎるため入力できません");
        c.meanwhile();
        leaveAndComeBack();
        EXPECT_EQ(QToolTip::isVisible(), c.saidAgain);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }
}

TEST_F(SettingsEntries, EnterWalksFromBoxToBoxAndOnToAdd)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        const char* name;
        BoxOf box;
        QString text;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* (*expected)(Jsettei*);  // nullptr: the focus stays
    };
    auto id = [](Jsettei* f) -> QWidget* { return control<QLineEdit>(f, "Tuika_ID"); };
    auto passBox = [](Jsettei* f) -> QWidget* { return control<SecretLineEdit>(f, "Tuika_Pass"); };
    auto add = [](Jsettei* f) -> QWidget* { return control<QPushButton>(f, "Ctuika"); };
    const Case cases[] = {
        {"name", "Tuika_Name", "n", Qt::Key_Return, {}, id},
        {"name, keypad Enter", "Tuika_Name", "n", Qt::Key_Enter, Qt::KeypadModifier, id},
        {"name, Shift+Enter", "Tuika_Name", "n", Qt::Key_Return, Qt::ShiftModifier, id},
        {"empty name", "Tuika_Name", "", Qt::Key_Return, {}, nullptr},
        {"id", "Tuika_ID", "i", Qt::Key_Return, {}, passBox},
        {"empty id", "Tuika_ID", "", Qt::Key_Enter, Qt::KeypadModifier, nullptr},
        {"pass", "Tuika_Pass", "p", Qt::Key_Return, {}, add},
        {"pass, Ctrl+Enter", "Tuika_Pass", "p", Qt::Key_Return, Qt::ControlModifier, add},
        {"other key", "Tuika_Name", "n", Qt::Key_Space, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill("n", "i", "p");
        QLineEdit* box = control<QLineEdit>(form, c.box);
        setTextOf(box, c.text);
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.expected ? c.expected(form.get()) : box);
        expectFile();  // nothing added by the key
        EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 5);
    }
}

// The keyring answers from the event loop, late: add and change return at
// once with the editing controls off, the window keeps running, and the
// write follows the seal; a seal that fails writes nothing and says why.
TEST_F(SettingsEntries, AddAndChangeSealInTheBackgroundAndWriteWhenTheSealEnds)
{
    struct Case {
        const char* name;
        const char* button;  // its object name
        bool refused;
    };
    const Case cases[] = {
        {"add", "Ctuika", false},
        {"change", "Chenkou", false},
        {"add, unlock dismissed", "Ctuika", true},
        {"change, unlock dismissed", "Chenkou", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadModel();
        pass::ForgetKey();  // the seal has to go to the keyring
        data->keys.answerAfterMs = 150;
        data->keys.answer = c.refused ? palquin::platform::MemoryKeyStore::Answer::LockedRefusing
                                      : palquin::platform::MemoryKeyStore::Answer::Open;
        chooseEntry(3);
        fill("新しい", "new-id", "新しいPass");

        QStringList told;
        QTimer answering;  // closes the notice of a refused seal
        QObject::connect(&answering, &QTimer::timeout, [&told] {
            for (const QString& text : shownNotices()) {
                if (text == pass::problemMessage(pass::Problem::ProtectLocked))
                    told << text;
            }
            closeNotices();
        });
        answering.start(10);
        int ticks = 0;
        QTimer ticking;  // the window's own timers keep running meanwhile
        QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
        ticking.start(10);

        click(form, c.button);
        EXPECT_TRUE(form->sealing());
        EXPECT_EQ(ticks, 0) << "the click returned at once";
        EXPECT_GT(data->keys.callsUnanswered(), 0);
        const QList<QWidget*> editing = controls(
            form, {"Ctuika", "Chenkou", "Csakujo", "Tuika_Pass", "list", "LName", "Command1"});
        for (QWidget* control : editing)
            EXPECT_FALSE(control->isEnabled());
        form->close();  // waits for the seal instead
        EXPECT_TRUE(form->isVisible());
        expectFile();  // nothing written yet

        ASSERT_TRUE(runUntil([&] { return !form->sealing(); }));
        ASSERT_TRUE(runUntil([&] { return c.refused == !told.isEmpty(); }, 2000));
        EXPECT_GT(ticks, 0);
        EXPECT_TRUE(control<QPushButton>(form, "Ctuika")->isEnabled());
        EXPECT_TRUE(control<ListBox>(form, "list")->isEnabled());
        if (c.refused) {
            EXPECT_EQ(told, QStringList{pass::problemMessage(pass::Problem::ProtectLocked)});
            expectFile();
            EXPECT_EQ(boxes(), QStringList({"新しい", "new-id", "新しいPass"}));
        } else {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(boxes(), QStringList({"", "", ""}));
            const int i = std::string_view(c.button) == "Ctuika" ? 5 : 3;
            EXPECT_EQ(fileValue("date1", QStringLiteral("date%1").arg(i)), "新しい");
            EXPECT_EQ(
                opened({"新しい", "new-id", fileValue("date1", QStringLiteral("date%1P").arg(i))}),
                "新しいPass");
        }
        data->keys.answerAfterMs = -1;
        data->keys.answer = palquin::platform::MemoryKeyStore::Answer::Open;
    }
}

// The window opened before the key came: a sealed Pass chosen then waits
// and fills its box when the key comes, unless the boxes changed meanwhile.
TEST_F(SettingsEntries, ASealedPassChosenBeforeTheKeyComesFillsItsBoxWhenItDoes)
{
    struct Case {
        const char* name;
        void (*meanwhile)(Jsettei*);
        QStringList boxesAfter;
    };
    const Case cases[] = {
        {"untouched", [](Jsettei*) {}, {"メール", "taro", "pw-0"}},
        {"a Pass typed",
         [](Jsettei* f) { control<SecretLineEdit>(f, "Tuika_Pass")->setText("typed"); },
         {"メール", "taro", "typed"}},
        {"boxes emptied", [](Jsettei* f) { click(f, "Command2"); }, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pass::ForgetKey();
        data->keys.answerAfterMs = 50;
        pass::StartKeyRead();
        chooseEntry(0);
        EXPECT_EQ(boxes(), QStringList({"メール", "taro", ""}));
        EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->placeholderText(),
                  palquin::widgets::kPassWaiting);
        c.meanwhile(form.get());
        ASSERT_TRUE(runUntil([] { return !pass::KeyPending(); }));
        EXPECT_EQ(boxes(), c.boxesAfter);
        EXPECT_TRUE(control<SecretLineEdit>(form, "Tuika_Pass")->placeholderText().isEmpty());
        data->keys.answerAfterMs = -1;
    }
}
