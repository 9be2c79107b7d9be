// The Pass box: edits as a line edit does, while the line edit underneath,
// and so every accessibility client, has only masks.

#include "widgets/look.h"
#include "widgets/secret_edit.h"

#include <QAccessibleEvent>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

using palquin::widgets::kMaskChar;
using palquin::widgets::SecretLineEdit;
using palquin::widgets::visibleLength;

namespace {

// Every text the line edit underneath has held: whatever reads it
// (accessibility clients, input methods) can have no more than these.
QStringList& held()
{
    // One list lives for the whole run, so SetUp empties it before each test.
    static QStringList texts;
    return texts;
}

// Keys that type `text`, a character at a time (QTest's keys know ASCII only).
void type(QWidget* box, const QString& text)
{
    // Goes by code points, so that a character outside the BMP, two UTF-16 units long, arrives in
    // one key press instead of as two halves.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(box, &release);
    }
}

// The line edit's own text: masks only, one per character of the Pass; the
// box tells a screen reader how many there are.
void expectOnlyMasks(SecretLineEdit& box)
{
    // QLineEdit::text() is not virtual, so the cast picks the line edit's own text, while
    // box.text() below gives the Pass.
    const QString shown = static_cast<QLineEdit&>(box).text();
    EXPECT_EQ(shown, QString(visibleLength(box.text()), kMaskChar));
    EXPECT_EQ(box.displayText(), shown);
    EXPECT_EQ(box.accessibleDescription(), QStringLiteral("%1 文字").arg(shown.size()));
}

// Each test gets a fresh box whose every text change is recorded, and TearDown goes through the
// record. A test thus fails even if the Pass was in the line edit only between two checks.
class SecretEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        held().clear();
        QObject::connect(&box, &QLineEdit::textChanged, &box,
                         [](const QString& text) { held() << text; });
        box.show();
    }
    void TearDown() override
    {
        // None held a letter or digit of a Pass.
        for (const QString& text : held()) {
            // This relies on the mask character being neither a letter nor a digit.
            for (const QChar c : text)
                EXPECT_FALSE(c.isLetterOrNumber()) << "the line edit held " << text.toStdString();
        }
    }

    SecretLineEdit box;
};

TEST(VisibleLength, CountsCharactersAsTheUserSeesThem)
{
    // The lengths differ from QString::size(): the third text has six UTF-16 units for four
    // characters, and the joined emoji has eight for one.
    const struct {
        QString text;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {QString::fromUtf8("pw😀𠮷"), 4},  // two outside the BMP
        {QString::fromUtf8("e\u0301x"), 2},  // a combining accent
        {QString::fromUtf8("🇯🇵"), 1},  // a flag of two letters
        {QString::fromUtf8("👨\u200d👩\u200d👧"), 1},  // joined emoji
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleLength(c.text), c.length) << c.text.toStdString();
        EXPECT_EQ(palquin::widgets::masked(c.text), QString(c.length, kMaskChar));
    }
}

TEST_F(SecretEdit, EditsLikeALineEditWhileShowingOnlyMasks)
{
    const QString smile = QString::fromUtf8("😀");
    const QString accent = QString::fromUtf8("\u0301");
    using Edit = std::function<void(SecretLineEdit&)>;
    // These helpers build one edit step each. They capture by value because the step runs later,
    // from the table, when the helper's arguments are gone.
    const auto keys = [](QString text) { return [text](SecretLineEdit& b) { type(&b, text); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        return [k, mods](SecretLineEdit& b) { QTest::keyClick(&b, k, mods); };
    };
    const auto select = [](int from, int length) {
        return [from, length](SecretLineEdit& b) { b.setSelection(from, length); };
    };
    // Positions count visible characters, not UTF-16 units: in "a😀b" the place before "b" is 2,
    // though it is offset 3 in the string.
    const auto cursorAt = [](int at) {
        return [at](SecretLineEdit& b) { b.setCursorPosition(at); };
    };
    // Each row sets `before`, runs its edits in order and compares text and cursor. The rows that
    // set no cursor start at the end, where setText() leaves it: two steps left from the end of
    // "a😀b" reach 1, and the X typed there gives "aX😀b" with the cursor at 2.
    const struct {
        const char* name;
        QString before;
        std::vector<Edit> edits;
        QString after;
        int cursor;
    } cases[] = {
        {"typed at the end", "", {keys("abc")}, "abc", 3},
        {"typed in the middle", "ad", {cursorAt(1), keys("bc")}, "abcd", 3},
        {"typed over a selection", "abcd", {select(1, 2), keys("X")}, "aXd", 2},
        {"backspace takes a whole character",
         "a" + smile + "b",
         {cursorAt(2), key(Qt::Key_Backspace)},
         "ab",
         1},
        {"delete takes a whole character",
         "a" + smile + "b",
         {cursorAt(1), key(Qt::Key_Delete)},
         "ab",
         1},
        {"backspace over a selection", "abcd", {select(0, 3), key(Qt::Key_Backspace)}, "d", 0},
        {"a mark typed joins its character", "e", {keys(accent), keys("x")}, "e" + accent + "x", 2},
        {"left and right step by characters",
         "a" + smile + "b",
         {key(Qt::Key_Left), key(Qt::Key_Left), keys("X")},
         "aX" + smile + "b",
         2},
        {"select all and delete",
         "abc",
         {key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete)},
         "",
         0},
        {"home, shift+end, type",
         "abc",
         {key(Qt::Key_Home), key(Qt::Key_End, Qt::ShiftModifier), keys("z")},
         "z",
         1},
        {"undo clears the box", "ab", {keys("cd"), key(Qt::Key_Z, Qt::ControlModifier)}, "", 0},
        {"cut removes but copies nothing",
         "abcd",
         {select(1, 2), key(Qt::Key_X, Qt::ControlModifier)},
         "ad",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A known text goes in first, so that a cut or any other edit that wrote to the clipboard
        // would show in the last check.
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        box.setText(c.before);
        for (const Edit& edit : c.edits)
            edit(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(box.text(), c.after);
        EXPECT_EQ(box.cursorPosition(), c.cursor);
        expectOnlyMasks(box);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    }
}

TEST_F(SecretEdit, TakesPastedAndDroppedTextAsTyped)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    box.setText(QStringLiteral("ab"));
    box.setCursorPosition(1);
    // Pasted at 1 into "ab", "xyz" gives "axyzb".
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("axyzb"));
    expectOnlyMasks(box);

    // The context menu's paste.
    box.setSelection(0, 5);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                box.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&box, &menuEvent);
    // The menu is still open when sendEvent() returns, so it can be found as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // An action's text may carry its shortcut after a tab, so only the part before it is
        // compared, with the label in whatever language is loaded.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
            paste = action;
    }
    ASSERT_TRUE(paste);
    // All five characters are selected, so the paste replaces "axyzb" instead of adding to it.
    paste->trigger();
    menu->close();
    EXPECT_EQ(box.text(), QStringLiteral("xyz"));
    expectOnlyMasks(box);

    // A drop of text at the start.
    QMimeData data;
    data.setText(QStringLiteral("dd"));
    // The point is at the left edge while the cursor is put at the end, so the text must land
    // where it is dropped; at the cursor it would give "xyzdd".
    const QPoint start(1, box.height() / 2);
    box.setCursorPosition(3);
    QDragEnterEvent enter(start, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &enter);
    QDropEvent drop(start, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &drop);
    EXPECT_EQ(box.text(), QStringLiteral("ddxyz"));
    expectOnlyMasks(box);
}

TEST_F(SecretEdit, TheValidatorSeesThePassAndRefusesWhole)
{
    // At most five bytes of UTF-8.
    struct FiveBytes : QValidator {
        // Works only if it is handed the whole Pass as it would become: masks have a different
        // size in UTF-8 from the letters they stand for.
        State validate(QString& input, int&) const override
        {
            return input.toUtf8().size() <= 5 ? Acceptable : Invalid;
        }
    } fiveBytes;
    box.setValidator(&fiveBytes);
    int refusals = 0;
    QObject::connect(&box, &QLineEdit::inputRejected, [&refusals] { ++refusals; });

    box.setText(QStringLiteral("abc"));
    // From the three bytes of "abc", d makes four, é would make six and is refused, and f makes
    // five. The refusal drops that one key, and typing goes on after it.
    type(&box, QString::fromUtf8("déf"));  // é is two bytes
    EXPECT_EQ(box.text(), QStringLiteral("abcdf"));
    EXPECT_EQ(refusals, 1);
    box.setText(QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    // "abcxyz" would be six bytes. Cutting the paste to fit would leave "abcxy", which the next
    // check rules out.
    box.paste();  // a paste that does not fit is refused whole
    EXPECT_EQ(box.text(), QStringLiteral("abc"));
    EXPECT_EQ(refusals, 2);
    expectOnlyMasks(box);

    // Set from code, one too long is kept and can be shortened.
    box.setText(QStringLiteral("abcdefg"));
    // The six bytes left are still over the limit, so a deletion has to go through even when the
    // validator calls the result invalid.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("abcdef"));
}

TEST_F(SecretEdit, AnEditIsTakenAsTheValidatorLeavesIt)
{
    // Drops a line break that ends what came in, as the settings boxes do.
    struct DropsABreak : QValidator {
        State validate(QString& input, int& pos) const override
        {
            // Here `pos` must be a UTF-16 offset just past what came in. In the first case the
            // candidate is "ax😀", a break, then "bc", with `pos` 5: the break at 4 goes and `pos`
            // becomes 4, which the box reports as visible position 3.
            if (pos > 0 && input.at(pos - 1) == u'\n')
                input.remove(--pos, 1);
            return Acceptable;
        }
    } dropsABreak;
    box.setValidator(&dropsABreak);
    const QString smile = QString::fromUtf8("😀");
    const struct {
        const char* name;
        int from, length;  // the selection pasted over
        QString pasted, after;
        int cursor;
    } cases[] = {
        {"in the middle", 1, 0, "x" + smile + "\n", "ax" + smile + "bc", 3},
        {"only the break, over a selection", 1, 1, "\n", "ac", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(QStringLiteral("abc"));
        box.setSelection(c.from, c.length);
        // A length of zero selects nothing, so the cursor is placed by itself.
        if (c.length == 0)
            box.setCursorPosition(c.from);
        QGuiApplication::clipboard()->setText(c.pasted);
        box.paste();
        EXPECT_EQ(box.text(), c.after);
        EXPECT_EQ(box.cursorPosition(), c.cursor);
        expectOnlyMasks(box);
    }
}

TEST_F(SecretEdit, TextGivenToTheLineEditItselfIsTakenAndMasked)
{
    // A QLineEdit pointer reaches the line edit's own functions: what it
    // puts there becomes the Pass, and masks replace it once events run.
    box.setText(QStringLiteral("ab"));
    box.setCursorPosition(1);
    // Calls through this reference use QLineEdit's own insert() and setText(), which are not
    // virtual.
    QLineEdit& plain = box;
    plain.insert(QStringLiteral("Q"));
    // The Pass has to be right at once, before events run; only the masking may wait for them.
    EXPECT_EQ(box.text(), QStringLiteral("aQb"));
    QCoreApplication::processEvents();
    expectOnlyMasks(box);
    // Putting the masks in must not move the cursor from its place after the Q.
    EXPECT_EQ(box.cursorPosition(), 2);
    plain.setText(QStringLiteral("xyz"));
    EXPECT_EQ(box.text(), QStringLiteral("xyz"));
    QCoreApplication::processEvents();
    expectOnlyMasks(box);
    // Without this, TearDown would fail on the letters recorded above.
    held().clear();  // it did hold them, for a moment: the masks cannot stop that
}

TEST_F(SecretEdit, AccessibilityEventsWithTextOfAPassBoxAreHeldBack)
{
    QLineEdit plain;
    const QString masks(2, kMaskChar);
    // The events are only built and handed to the check, never sent, so the box itself stays empty
    // throughout.
    QAccessibleTextInsertEvent insertPass(&box, 0, QStringLiteral("pw"));
    QAccessibleTextInsertEvent insertMasks(&box, 0, masks);
    QAccessibleTextRemoveEvent removePass(&box, 0, QStringLiteral("pw"));
    // An update carries both the old and the new text; here the old one is all masks, so the new
    // one alone must be enough to hold it back.
    QAccessibleTextUpdateEvent updatePass(&box, 0, masks, QStringLiteral("pw"));
    QAccessibleTextUpdateEvent updateMasks(&box, 0, masks, masks);
    QAccessibleTextInsertEvent insertPlain(&plain, 0, QStringLiteral("id"));
    QAccessibleTextCursorEvent cursor(&box, 1);
    const struct {
        const char* name;
        QAccessibleEvent* event;
        bool heldBack;
    } cases[] = {
        {"a Pass inserted", &insertPass, true},
        {"masks inserted", &insertMasks, false},
        {"a Pass removed", &removePass, true},
        {"masks replaced by a Pass", &updatePass, true},
        {"masks replaced by masks", &updateMasks, false},
        {"text of another box", &insertPlain, false},
        {"the cursor moved", &cursor, false},
    };
    // The answer depends on both the box and the text: masks from a Pass box go through, as does
    // readable text from a plain line edit, and a cursor event carries no text at all.
    for (const auto& c : cases)
        EXPECT_EQ(palquin::widgets::tellsPassText(c.event), c.heldBack) << c.name;
}

}  // namespace
