// The settings window itself: its controls, focus order and look; load, the
// two lists' click handling, closing with its write-back and the hand-back,
// and the buttons "バージョン" and "最新版をゲット".

#include "settings_support.h"
#include "support/notices.h"

#include "about/ver.h"
#include "data/ini.h"
#include "data/pass.h"
#include "platform/platform.h"
#include "settings/Jsettei_design.h"
#include "widgets/listbox.h"
#include "widgets/look.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using palquin::settings::Jsettei;
using namespace palquin::testing;
namespace D = palquin::settings::design;

namespace {

// The shade expected on the entry-side buttons. The genre-side and closing buttons are checked to
// differ from it.
const QColor kPink(255, 192, 192);

// Builds the file that most tests here start from. Several tests find a line by its exact text,
// such as "kazu=1" or "date0P=pw-mail", and replace it. Rewording an entry here makes `indexOf`
// return -1 there, and the indexing that follows is then out of range.
QStringList threeGenres()
{
    // `user` counts the genres from 1 and genre n keeps its entries in section "date" + n, while
    // the entries are numbered from 0. `kazu` is the last entry index and not a count, so the two
    // entries of the first genre give kazu=1.
    QStringList lines = {"[settei]", "jidou=0", "user=3", "user1=ウェブ", "user2=空", "user3=穴"};
    lines << genreLines(1, {{"メール", "taro", "pw-mail"}, {"銀行", "t-1234", "pw-bank"}});
    lines << genreLines(2, {});
    // kazu 2 without date1, and date2 without its ID key.
    lines << "[date3]"
          << "kazu=2"
          << "date0=x"
          << "date0U=ix"
          << "date0P=px"
          << "date2=z"
          << "date2P=pz";
    return lines;
}

class SettingsFrame : public SettingsTest {
protected:
    // Runs after each test, before the base class takes its own setup down.
    void TearDown() override
    {
        // The opener is static and outlives the form. A test may have set a lambda that captures
        // its locals by reference, so it has to be dropped before another test closes a window.
        Jsettei::setMainWindowOpener(nullptr);
        // A version window left open by one test would otherwise still be there for the next one.
        palquin::about::close();
        SettingsTest::TearDown();
    }
};

}  // namespace

// Compares each control with the design constants, so a moved control or a changed caption is
// reported by its object name.
TEST_F(SettingsFrame, EveryControlAtItsPlaceWithItsCaption)
{
    openWithoutFile();
    struct Control {
        const char* name;
        // Place and size in design units; `designPixels` turns them into the pixels that
        // `geometry()` reports.
        QRectF twips;
        QString caption;
    };
    // Buttons, labels and group boxes each keep their caption under a different accessor, so the
    // type is tried in turn. List boxes and line edits fall through to a null string, which Qt
    // compares equal to the "" in the table.
    auto caption = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        return QString();
    };
    // An empty caption means either a control without one or, if the control is a label, one that
    // must show no text.
    const Control controls[] = {
        {"Frame1", D::kFrame1, "ジャンル設定ボックス"},
        {"LName", D::kLName, ""},
        {"CLtuika", D::kCLtuika, "新規"},
        {"CNamehenkou", D::kCNamehenkou, "変更"},
        {"CLsakujo", D::kCLsakujo, "削除"},
        {"CLup", D::kCLup, "１つ上"},
        {"CLdown", D::kCLdown, "１つ下"},
        {"Ttuika", D::kTtuika, ""},
        {"Command1", D::kCommand1, "設定終了"},
        {"Cver", D::kCver, "バージョン"},
        {"Command3", D::kCommand3, "最新版をゲット"},
        {"Label1", D::kLabel1, "登録 認証PASS 設定"},
        {"list", D::kList, ""},
        {"Cup", D::kCup, "１つ上"},
        {"Cdown", D::kCdown, "１つ下"},
        {"Callup", D::kCallup, "１番上"},
        {"Calldown", D::kCalldown, "１番下"},
        {"Csakujo", D::kCsakujo, "削除"},
        {"Csclear", D::kCsclear, "クリア"},
        {"Label2(3)", D::kLabel2_3, "入力ボックス"},
        {"Tuika_Name", D::kTuikaName, ""},
        {"Tuika_ID", D::kTuikaId, ""},
        {"Ctuika", D::kCtuika, "追加"},
        {"Tuika_Pass", D::kTuikaPass, ""},
        {"Chenkou", D::kChenkou, "変更"},
        {"Command2", D::kCommand2, "入力ボックスを空にする"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = control(form, c.name);
        EXPECT_EQ(widget->geometry(), designPixels(c.twips));
        EXPECT_EQ(caption(widget), c.caption);
    }
    // Labels sized to their text keep their design place.
    const Control sized[] = {{"Label2(0)", D::kLabel2_0, "表示名（サイト名等）"},
                             {"Label2(1)", D::kLabel2_1, "ID"},
                             {"Label2(2)", D::kLabel2_2, "Pass"}};
    // Only the top left corner is compared, because the width and height follow from the text and
    // font and may differ from the design rectangle.
    for (const Control& c : sized) {
        SCOPED_TRACE(c.name);
        auto* label = control<QLabel>(form, c.name);
        EXPECT_EQ(label->text(), c.caption);
        EXPECT_EQ(label->pos(), designPixels(c.twips).topLeft());
    }
    // The frame lies behind the genre controls placed over it.
    auto* LName = control<ListBox>(form, "LName");
    // `childAt` gives the topmost child at a point, here the list's viewport. If the frame were
    // raised above its siblings, it would be returned instead and would also take the clicks meant
    // for the list.
    EXPECT_EQ(form->childAt(LName->geometry().center()), LName->viewport());
}

TEST_F(SettingsFrame, WindowLookAndColours)
{
    openWithoutFile();
    EXPECT_EQ(form->windowTitle(), "設定");
    EXPECT_FALSE(form->windowIcon().isNull());
    const QSize size = designPixels({0, 0, D::kClientWidth, D::kClientHeight}).size();
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), size);
    EXPECT_EQ(form->maximumSize(), size);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred in the available area, which leaves out a taskbar or dock. That area need not start
    // at 0,0, hence the added `topLeft()`. The integer halves must round as the form's own do.
    EXPECT_EQ(
        form->pos(),
        screen.topLeft()
            + QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));

    // These buttons act on entries or on the input boxes.
    for (QPushButton* pink : controls<QPushButton>(form,
                                                   {"Cup", "Cdown", "Callup", "Calldown", "Csakujo",
                                                    "Csclear", "Ctuika", "Chenkou", "Command2"}))
        EXPECT_EQ(pink->palette().color(QPalette::Button), kPink) << pink->text().toStdString();
    // The remaining buttons handle genres or the window as a whole. Only the difference from pink
    // is checked, since their actual colour comes from the platform style.
    for (QPushButton* plain : controls<QPushButton>(form,
                                                    {"CLtuika", "CNamehenkou", "CLsakujo", "CLup",
                                                     "CLdown", "Command1", "Cver", "Command3"}))
        EXPECT_NE(plain->palette().color(QPalette::Button), kPink) << plain->text().toStdString();
    for (QLineEdit* box :
         controls<QLineEdit>(form, {"Ttuika", "Tuika_Name", "Tuika_ID", "Tuika_Pass"}))
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
    QLabel* heading = control<QLabel>(form, "Label2(3)");
    EXPECT_TRUE(heading->autoFillBackground());
    EXPECT_EQ(heading->palette().color(QPalette::Window), QColor(128, 128, 128));
    // The text colour is taken from the application palette at run time, so the test holds under
    // different system themes, unlike the fixed grey behind it.
    EXPECT_EQ(heading->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::HighlightedText));
    EXPECT_TRUE(heading->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(control<QLabel>(form, "Label1")->alignment() & Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(control<ListBox>(form, "list")->font().pointSizeF(), 11.25);

    // `text()` still gives the real value, while `displayText()` gives what is drawn. The drawn
    // form has to agree with `masked`, which other tests compare against too.
    auto* Tuika_Pass = control<SecretLineEdit>(form, "Tuika_Pass");
    Tuika_Pass->setText("abc");
    EXPECT_EQ(Tuika_Pass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Tuika_Pass->displayText(), palquin::widgets::masked("abc"));
}

TEST_F(SettingsFrame, TabWalksTheControlsInTheirOrderFromTheGenreList)
{
    open(threeGenres());
    form->activateWindow();
    // Focus only exists in an active window. Without this wait `focusWidget()` could be null, and
    // the key clicks below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The order differs from the layout in places: "Command2" comes directly after the Pass box,
    // ahead of "Ctuika" and "Chenkou".
    const QList<QWidget*> order =
        controls(form, {"LName",   "CLtuika", "CNamehenkou", "CLsakujo", "CLup",       "CLdown",
                        "Ttuika",  "list",    "Cup",         "Cdown",    "Callup",     "Calldown",
                        "Csakujo", "Csclear", "Tuika_Name",  "Tuika_ID", "Tuika_Pass", "Command2",
                        "Ctuika",  "Chenkou", "Command1",    "Cver",     "Command3"});
    // The first element is whatever has the focus after opening, with no key pressed, so this also
    // proves that the walk begins at the genre list.
    QList<QWidget*> walked = {QApplication::focusWidget()};
    // Starts at 1 because the first control is already recorded: 23 controls take 22 presses of
    // Tab. Each press goes to the widget focused at that moment, as a user's would.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    EXPECT_EQ(walked, order);
    // Taking the focus selects nothing in the entry list.
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), -1);
}

TEST_F(SettingsFrame, LoadListsTheGenresWithTheFirstCurrent)
{
    open(threeGenres());
    EXPECT_EQ(items(control<ListBox>(form, "LName")), QStringList({"ウェブ", "空", "穴"}));
    EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), 0);
    // `currentGenre` counts from 1 while `listIndex` counts from 0, so the first row is genre 1.
    // That leaves 0 free to mean that there is no genre.
    EXPECT_EQ(form->currentGenre(), 1);
    EXPECT_EQ(items(control<ListBox>(form, "list")), QStringList({"メール", "銀行"}));
    // The first genre is made current on loading, but no entry is, so the boxes stay empty until
    // the user clicks one.
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), -1);
    EXPECT_FALSE(form->entryChosen());
    for (QLineEdit* box :
         controls<QLineEdit>(form, {"Tuika_Name", "Tuika_ID", "Tuika_Pass", "Ttuika"}))
        EXPECT_TRUE(box->text().isEmpty());
    expectFile();  // loading writes nothing
}

TEST_F(SettingsFrame, OpensUsableWithoutGenres)
{
    // In turn: no file at all, a count of zero, one that is not a number, a negative one and one
    // far too large. Each must give an empty list; 70000 must not produce 70000 blank rows.
    const QList<QStringList> files = {{},
                                      {"[settei]", "user=0"},
                                      {"[settei]", "user=x"},
                                      {"[settei]", "user=-2"},
                                      {"[settei]", "user=70000"}};
    for (const QStringList& file : files) {
        SCOPED_TRACE(file.join(' ').toStdString());
        if (file.isEmpty())
            openWithoutFile();
        else
            open(file);
        EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), 0);
        // 0 stands for no current genre, matching the empty list above.
        EXPECT_EQ(form->currentGenre(), 0);
        EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
        EXPECT_EQ(form->isVisible(), true);
        // The window is destroyed before its file is removed, so the next case starts with
        // neither.
        form.reset();
        QFile::remove(data.path());
    }
}

TEST_F(SettingsFrame, GenreClickListsItsEntriesUpToKazu)
{
    struct Case {
        int position;
        QString kazu;  // written over the file's before the click; empty leaves it
        QStringList listed;
    };
    // The cases run in order on one window and one file. With kazu=2 the third genre lists indexes
    // 0 to 2, three rows, and the absent date1 shows as a blank row in the middle. A `kazu` that
    // is no number, or is as large as 32767, lists nothing. The last case returns to a genre whose
    // `kazu` was never overwritten.
    const Case cases[] = {{1, "", {}},
                          {2, "", {"x", "", "z"}},
                          {2, "nine", {}},
                          {2, "32767", {}},
                          {0, "", {"メール", "銀行"}}};
    open(threeGenres());
    // Fills the boxes with the second entry before any genre is clicked, so the loop can tell
    // whether a click on a genre touches them.
    chooseEntry(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Written straight to the file behind the open window, so the case passes only if the
        // click reads `kazu` again and does not use a value kept from loading.
        if (!c.kazu.isEmpty())
            palquin::ini::WriteIni(QStringLiteral("date%1").arg(c.position + 1), "kazu", c.kazu);
        chooseGenre(c.position);
        EXPECT_EQ(form->currentGenre(), c.position + 1);
        EXPECT_EQ(items(control<ListBox>(form, "list")), c.listed);
        EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), -1);
        EXPECT_FALSE(form->entryChosen());
        // The boxes keep what the entry chosen before put there.
        EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), "銀行");
    }
}

TEST_F(SettingsFrame, EntryClickFillsTheBoxesFromTheFile)
{
    open(threeGenres());
    chooseGenre(2);
    // Changing the file after the list was filled separates the two possible sources of the name:
    // the box must show the new one.
    palquin::ini::WriteIni("date3", "date2", "ファイルの名");  // the list still shows "z"
    chooseEntry(2);
    EXPECT_TRUE(form->entryChosen());
    EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), "ファイルの名");
    EXPECT_EQ(control<QLineEdit>(form, "Tuika_ID")->text(), "");  // no date2U
    // A Pass stored without a seal is shown as it stands.
    EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), "pz");
    EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->displayText(),
              palquin::widgets::masked("pz"));

    // A sealed Pass is opened for the box.
    palquin::ini::WriteIni("date3", "date0P", sealed("本当のPass", {"x", "ix"}));
    // Opens because it was sealed for "x" and "ix", the name and ID that entry 0 of this genre has
    // in the file.
    chooseEntry(0);
    EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), "本当のPass");
}

TEST_F(SettingsFrame, APassThatCannotBeOpenedLeavesTheBoxEmptyAndIsToldOnce)
{
    QStringList lines = threeGenres();
    // The two damaged values carry different prefixes, {pq2} and {pq1}, and both must end in the
    // same kind of problem.
    lines[lines.indexOf("date0P=pw-mail")] = "date0P={pq2}damaged";
    lines[lines.indexOf("date1P=pw-bank")] = "date1P={pq1}also-damaged";
    open(lines);
    // Two failures in a row, on different entries, to show that the second does not add another
    // notice.
    chooseEntry(0);
    chooseEntry(1);
    // Notices are shown from the event loop and not inside the click handler, so they have to be
    // given a chance to appear before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), "");
    EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), "銀行");
    EXPECT_EQ(palquin::testing::shownNotices(),
              QStringList{palquin::pass::problemMessage(palquin::pass::Problem::OpenDamaged)});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // told without stopping the handler
    palquin::testing::closeNotices();
}

// A Pass is sealed for its entry's name and ID: carried by hand to another
// entry it stays shut there, and the user is told what to do.
TEST_F(SettingsFrame, APassCarriedByHandToAnotherEntryIsNotShownAndIsToldSo)
{
    // Each entry's Pass is sealed for its own name and ID, so moving `pass` alone between these
    // entries breaks the match, while moving all three fields keeps it.
    const StoredEntry mail = sealedEntry("メール", "taro", "pw-mail");
    const StoredEntry bank = sealedEntry("銀行", "t-1234", "pw-bank");
    const StoredEntry other = sealedEntry("x", "ix", "px");
    QStringList lines = {"[settei]", "user=2", "user1=ウェブ", "user2=他"};
    lines << genreLines(1, {mail, bank}) << genreLines(2, {other});

    struct Case {
        const char* name;
        // Applied to a fresh copy of the lines before the window opens, as an edit made in a text
        // editor would be.
        std::function<void(IniModel&)> edit;
        int genre, entry;  // the entry chosen
        QString shown;  // empty: refused
    };
    // In the first case entry 1 is chosen: it is still "銀行" with "t-1234", but now holds the Pass
    // sealed for "メール" and "taro", so it is refused. In the last case name, ID and Pass travel
    // together and the Pass opens, which shows that the genre is not part of what it is sealed
    // for.
    const Case cases[] = {
        {"two Passes exchanged",
         [&](IniModel& f) {
             f.set("date1", "date0P", bank.pass);
             f.set("date1", "date1P", mail.pass);
         },
         0, 1, ""},
        {"copied to an entry of another genre",
         [&](IniModel& f) { f.set("date2", "date0P", bank.pass); }, 1, 0, ""},
        {"the name changed", [](IniModel& f) { f.set("date1", "date1", "銀行２"); }, 0, 1, ""},
        {"the ID changed", [](IniModel& f) { f.set("date1", "date1U", "t-9999"); }, 0, 1, ""},
        {"the whole entry carried to another genre",
         [&](IniModel& f) {
             f.set("date2", "date0", bank.name);
             f.set("date2", "date0U", bank.id);
             f.set("date2", "date0P", bank.pass);
         },
         1, 0, "pw-bank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A problem is told only once, so without this the first refused case would use up the
        // notice and the later ones would find none.
        palquin::widgets::forgetNoticesShown();
        IniModel edited(lines);
        c.edit(edited);
        open(edited.lines());
        chooseGenre(c.genre);
        chooseEntry(c.entry);
        QCoreApplication::processEvents();
        EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), c.shown);
        // An empty `shown` also selects the expected notice: a refused Pass must be told as
        // belonging to another entry, not as damaged, and an opened one must raise nothing.
        const QStringList told = c.shown.isEmpty()
            ? QStringList{palquin::pass::problemMessage(palquin::pass::Problem::OpenOtherEntry)}
            : QStringList();
        EXPECT_EQ(palquin::testing::shownNotices(), told);
        palquin::testing::closeNotices();
    }
}

TEST_F(SettingsFrame, ClosingOpensTheMainWindowThenRestatesTheList)
{
    QStringList lines = threeGenres();
    lines[lines.indexOf("kazu=1")] = "kazu=01";  // read as 1, restated as "1"
    open(lines);
    int opened = 0;
    QString kazuWhenOpened;
    // Reads the file at the moment the main window is asked for, which is how the test learns
    // whether the write-back has happened by then.
    Jsettei::setMainWindowOpener([&] {
        ++opened;
        kazuWhenOpened = fileValue("date1", "kazu");
    });
    click(form, "Command1");
    EXPECT_EQ(opened, 1);
    // Still "01", so the opener ran first and the list was restated afterwards. Swapping those
    // steps in the form would give "1" here.
    EXPECT_EQ(kazuWhenOpened, "01");
    EXPECT_FALSE(form->isVisible());
    model.set("date1", "kazu", "1");
    expectFile();  // the names were written with the values they had

    // The close box does the same. The list restates a missing name as an
    // empty one, so the key now exists.
    open(threeGenres());
    chooseGenre(2);
    form->close();
    // The opener set above is still in place and the counter carries on from 1, so 2 means one
    // further call for this close.
    EXPECT_EQ(opened, 2);
    // The third genre lists "x", a blank and "z". Writing the rows back gives the absent date1 an
    // empty value, the one change expected in the file.
    model.set("date3", "date1", "");
    expectFile();
}

// A name longer than a read gives (a file edited by hand) is shown cut and
// marked, and stays whole in the file through every write that did not
// change it: the close, a change of the entry's Pass, moves of the entry
// and of its genre.
TEST_F(SettingsFrame, ANameLongerThanAReadStaysWholeUnlessTheUserChangesIt)
{
    // 300 characters are enough to pass the read limit; 50 << 20 is 52,428,800 characters, for a
    // name of extreme size.
    for (const qsizetype length : {qsizetype(300), qsizetype(50) << 20}) {
        SCOPED_TRACE(length);
        // The distinct ending makes a cut visible: a name that lost its tail no longer matches in
        // the searches below.
        const QString name = QString(length - 3, QLatin1Char('n')) + "end";
        QStringList lines = threeGenres();
        lines[lines.indexOf("date0=メール")] = "date0=" + name;
        lines[lines.indexOf("user2=空")] = "user2=" + name;
        open(lines);
        const QByteArray before = data.bytes();
        // The name is plain ASCII, so a limit in bytes cuts at the same number of characters. The
        // mark is added only for the list.
        const QString shown = name.left(palquin::ini::kReadLimitBytes) + D::kCutMark;
        EXPECT_EQ(items(control<ListBox>(form, "LName")).value(1), shown);
        EXPECT_EQ(items(control<ListBox>(form, "list")).value(0), shown);
        click(form, "Command1");
        // Compared inside `EXPECT_TRUE` so that a failure does not print both files, which can be
        // over 100 MB each.
        EXPECT_TRUE(data.bytes() == before) << "the close wrote the cut name";
        if (length > 300)
            continue;  // the writes below cost what the file does, the same at any length

        open(lines);
        chooseEntry(0);
        // The box holds the cut name without the mark, because its text could be written back as a
        // name. The tool tip tells the user about the cut instead.
        EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(),
                  name.left(palquin::ini::kReadLimitBytes));
        EXPECT_FALSE(control<QLineEdit>(form, "Tuika_Name")->toolTip().isEmpty());
        // Only the Pass is edited here, so the cut name in the box must not replace the long one
        // in the file.
        control<SecretLineEdit>(form, "Tuika_Pass")->setText("新しい");
        answeringEveryBox([&] { click(form, "Chenkou"); });
        chooseEntry(0);
        // Down and then up brings the entry from 0 to 1 and back to 0, so the name is looked for
        // under date0 again, after being rewritten twice.
        answeringEveryBox([&] { click(form, "Cdown"); });
        answeringEveryBox([&] { click(form, "Cup"); });
        chooseGenre(1);
        // The same round trip for the genre: from the second place to the first and back, so its
        // name must end up under user2.
        answeringEveryBox([&] { click(form, "CLup"); });
        answeringEveryBox([&] { click(form, "CLdown"); });
        click(form, "Command1");
        // The raw bytes are searched because a normal read would itself cut the name at the limit.
        EXPECT_TRUE(data.bytes().contains(("date0=" + name).toLatin1()));
        EXPECT_TRUE(data.bytes().contains(("user2=" + name).toLatin1()));

        // Edited, the name is what the user made of it.
        open(lines);
        chooseEntry(0);
        // Now the name box is changed too, so the new name replaces the long one completely.
        control<QLineEdit>(form, "Tuika_Name")->setText("短い");
        control<SecretLineEdit>(form, "Tuika_Pass")->setText("pw");
        answeringEveryBox([&] { click(form, "Chenkou"); });
        EXPECT_EQ(fileValue("date1", "date0"), "短い");
        form.reset();
    }
}

TEST_F(SettingsFrame, VersionShowsOneAboutWindowAndComingBackClosesIt)
{
    open(threeGenres());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Clicked twice on purpose: the second click must not create another window.
    click(form, "Cver");
    click(form, "Cver");
    QCoreApplication::processEvents();
    // Counted over all top-level windows, because `isVisible()` alone could not tell one version
    // window from two.
    int aboutWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<palquin::about::ver*>(w) && w->isVisible();
    EXPECT_EQ(aboutWindows, 1);
    EXPECT_TRUE(palquin::about::isVisible());
    EXPECT_TRUE(form->isVisible());

    // Activating the settings window is what closes the version window; no button is pressed for
    // it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_FALSE(palquin::about::isVisible());
}

TEST_F(SettingsFrame, GetLatestOpensTheWebPageOnly)
{
    open(threeGenres());
    // An entry is chosen first so that the checks below can show that the button leaves the
    // selection alone.
    chooseEntry(0);
    click(form, "Command3");
    // Stops the test here if nothing was opened, since the next line reads element 0.
    ASSERT_EQ(data->openedUrls.size(), 1);
    EXPECT_EQ(data->openedUrls[0], QUrl(QStringLiteral(PALQUIN_WEB_URL)));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), 0);
    expectFile();

    struct Case {
        const char* url;
        bool webPage;
    };
    const Case cases[] = {{"https://example.org/palquin", true},
                          {"HTTP://example.org", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"ftp://example.org/", false},
                          {"https://", false},
                          {"", false},
                          {"mailto:a@example.org", false}};
    for (const Case& c : cases)
        EXPECT_EQ(palquin::platform::isWebPage(QUrl(c.url)), c.webPage) << c.url;
}
