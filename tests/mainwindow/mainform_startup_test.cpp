// Start-up, browsing and the close of the main window, from small data files.

#include "data/ini.h"
#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "support/await.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "support/log_lines.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using palquin::mainwindow::mainform;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::CheckBox;
using palquin::widgets::ListBox;
using palquin::widgets::SecretLineEdit;

namespace {

QStringList items(const palquin::widgets::ListBox* list)
{
    QStringList out;
    for (int i = 0; i < list->listCount(); ++i)
        out << list->itemText(i);
    return out;
}

// Two genres; the first with two entries, the second empty.
const QStringList kTwoGenres = {
    "[settei]",     "jidou=0",      "user=2",      "user1=仕事",  "user2=趣味", "syoki=0",
    "left=1500",    "top=3000",     "Width=4500",  "Height=3000", "temae=0",    "[date1]",
    "kazu=1",       "date0=メール", "date0U=taro", "date0P=abc",  "date1=銀行", "date1U=t-1234",
    "date1P=pass2", "[date2]",      "kazu=-1",
};

QStringList with(QStringList lines, const QString& key, const QString& value)
{
    for (QString& line : lines) {
        if (line.startsWith(key + "=")) {
            line = key + "=" + value;
            return lines;
        }
    }
    lines.insert(1, key + "=" + value);
    return lines;
}

QStringList without(QStringList lines, const QString& key)
{
    lines.removeIf([&](const QString& l) { return l.startsWith(key + "="); });
    return lines;
}

std::unique_ptr<mainform> load()
{
    auto form = std::make_unique<mainform>();
    EXPECT_TRUE(form->Form_Load());
    return form;
}

}  // namespace

class MainformStartup : public ::testing::Test {
protected:
    DataFolder data;
};

TEST_F(MainformStartup, FirstStartWithoutFileOpensEmptyAtDesignSizeAndWritesNothing)
{
    const palquin::testing::LogLines log;
    auto form = load();
    // Normal, and logged as such: at debug level only.
    EXPECT_TRUE(log.of("palquin.file", QtDebugMsg).join(' ').contains("no date.ini yet"))
        << log.all().join('\n').toStdString();
    EXPECT_TRUE(log.of("palquin.file", QtInfoMsg).isEmpty());
    EXPECT_TRUE(log.of("palquin.file", QtWarningMsg).isEmpty());
    EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), 0);
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
    EXPECT_EQ(control<CheckBox>(form, "temae")->checkState(), Qt::Unchecked);
    EXPECT_EQ(control<CheckBox>(form, "jidou")->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->currentGenre(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Palquin（Pass管理）"));
    EXPECT_FALSE(data.exists());
}

// A file that is there but lacks a setting is not a first start.
TEST_F(MainformStartup, ASettingMissingFromTheFileIsLoggedByName)
{
    data.write(without(kTwoGenres, "jidou"));
    const palquin::testing::LogLines log;
    auto form = load();
    const QStringList lines = log.of("palquin.file", QtInfoMsg);
    ASSERT_EQ(lines.size(), 1) << log.all().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("date.ini has no usable jidou")) << lines[0].toStdString();
}

TEST_F(MainformStartup, ListsGenresSelectsTheStoredOneAndRestoresPlace)
{
    data.write(with(kTwoGenres, "syoki", "1"));
    auto form = load();
    EXPECT_EQ(items(control<ListBox>(form, "LName")), QStringList({"仕事", "趣味"}));
    EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), 1);
    EXPECT_EQ(form->currentGenre(), 2);
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);  // kazu -1
    EXPECT_FLOAT_EQ(form->leftTwips(), 1500);
    EXPECT_FLOAT_EQ(form->topTwips(), 3000);
    EXPECT_FLOAT_EQ(form->widthTwips(), 4500);
    EXPECT_FLOAT_EQ(form->heightTwips(), 3000);
}

// How far start-up gets on each damaged or unusual file.
struct StopCase {
    const char* name;
    QStringList lines;
    int genres;  // items in the genre list
    int selected;  // its selected position
    QStringList entries;  // items in the entry list
    bool placeRestored;  // left 1500 applied
    bool onTop;  // temae checked
};

class MainformStartupStops : public ::testing::TestWithParam<StopCase> {
protected:
    DataFolder data;
};

TEST_P(MainformStartupStops, EndsQuietlyAtTheFailingStep)
{
    const StopCase& c = GetParam();
    data.write(c.lines);
    auto form = load();
    EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), c.genres);
    EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), c.selected);
    EXPECT_EQ(form->currentGenre(), c.selected + 1);
    EXPECT_EQ(items(control<ListBox>(form, "list")), c.entries);
    EXPECT_EQ(form->leftTwips() == 1500, c.placeRestored);
    EXPECT_EQ(control<CheckBox>(form, "temae")->checkState() == Qt::Checked, c.onTop);
    EXPECT_EQ(data->topmostRequests.isEmpty(), !c.onTop);
}

const QStringList kFirstTwo = {"メール", "銀行"};

INSTANTIATE_TEST_SUITE_P(
    Files, MainformStartupStops,
    ::testing::Values(
        StopCase{"complete", with(kTwoGenres, "temae", "1"), 2, 0, kFirstTwo, true, true},
        StopCase{"syokiBeyondGenres", with(with(kTwoGenres, "user", "2"), "syoki", "5"), 2, 0,
                 kFirstTwo, true, false},
        StopCase{"syokiNone", with(kTwoGenres, "syoki", "-1"), 2, -1, {}, true, false},
        StopCase{"syokiBelowNone", with(kTwoGenres, "syoki", "-2"), 2, -1, {}, false, false},
        StopCase{"noGenresIndexZero",
                 with(with(kTwoGenres, "user", "0"), "syoki", "0"),
                 0,
                 -1,
                 {},
                 false,
                 false},
        StopCase{"jidouMissing",
                 with(without(kTwoGenres, "jidou"), "temae", "1"),
                 0,
                 -1,
                 {},
                 false,
                 false},
        StopCase{"jidouNotAState", with(kTwoGenres, "jidou", "3"), 0, -1, {}, false, false},
        StopCase{"userNotANumber", with(kTwoGenres, "user", "two"), 0, -1, {}, false, false},
        StopCase{"leftMissing", with(without(kTwoGenres, "left"), "temae", "1"), 2, 0, kFirstTwo,
                 false, false},
        StopCase{"kazuDamaged", with(kTwoGenres, "kazu", "x"), 2, 0, {}, true, false},
        StopCase{
            "kazuBelowStoredEntries", with(kTwoGenres, "kazu", "0"), 2, 0, {"メール"}, true, false},
        StopCase{"kazuBeyondStoredEntries",
                 with(kTwoGenres, "kazu", "2"),
                 2,
                 0,
                 {"メール", "銀行", ""},
                 true,
                 false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// 常に手前 stored on, on a desktop that keeps no window on top: the start
// opens no window but the main one, so the first gesture finds nothing in its
// way; the check box carries the word.
TEST_F(MainformStartup, TemaeStoredOnWhereNothingStaysOnTopOpensNoBox)
{
    palquin::widgets::forgetNoticesShown();
    data->keepsWindowsOnTop = false;
    data.write(with(kTwoGenres, "temae", "1"));
    auto form = load();
    form->show();
    QTest::qWait(50);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(w == form.get() || !w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(control<CheckBox>(form, "temae")->checkState(), Qt::Checked);
    EXPECT_EQ(data->topmostRequests.size(), 1);
    EXPECT_TRUE(control<CheckBox>(form, "temae")->toolTip().contains(QStringLiteral("常に手前")));
}

// On, but no look yet: the window is not on screen, and the first look
// comes a grace after its first frame (mainform_paste_test).
TEST_F(MainformStartup, AutoHideStoredOnIsOnAndWaitsForThePointer)
{
    data.write(with(kTwoGenres, "jidou", "1"));
    auto form = load();
    EXPECT_TRUE(form->autoHide());
    EXPECT_FALSE(control<QTimer>(form, "Timer1")->isActive());
}

TEST_F(MainformStartup, GenreClickListsEntriesAndEmptiesTheBoxes)
{
    data.write(kTwoGenres);
    auto form = load();
    control<ListBox>(form, "list")->select(0);
    form->ShowSelectedEntry();
    ASSERT_EQ(control<QLineEdit>(form, "view(0)")->text(), "taro");

    control<ListBox>(form, "LName")->select(0);  // the genre already chosen: nothing changes
    EXPECT_EQ(control<QLineEdit>(form, "view(0)")->text(), "taro");
    EXPECT_EQ(items(control<ListBox>(form, "list")), kFirstTwo);

    control<ListBox>(form, "LName")->select(1);
    EXPECT_EQ(form->currentGenre(), 2);
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
    EXPECT_TRUE(control<QLineEdit>(form, "view(0)")->text().isEmpty());
    EXPECT_TRUE(control<SecretLineEdit>(form, "view(1)")->text().isEmpty());
    EXPECT_EQ(form->shownId(), "taro");  // kept until the next entry is shown
}

TEST_F(MainformStartup, GenresChangeByMouseAndByKeyboard)
{
    data.write(kTwoGenres);
    auto form = load();
    form->show();
    auto* LName = control<ListBox>(form, "LName");
    QWidget* area = LName->viewport();
    const QRect second = LName->visualItemRect(LName->item(1));
    QTest::mouseClick(area, Qt::LeftButton, {}, second.center());
    EXPECT_EQ(form->currentGenre(), 2);
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);

    LName->setFocus();
    QTest::keyClick(LName, Qt::Key_Up);
    EXPECT_EQ(form->currentGenre(), 1);
    EXPECT_EQ(items(control<ListBox>(form, "list")), kFirstTwo);
}

TEST_F(MainformStartup, ShowSelectedEntryShowsIdAndMaskedPassAndClearsClipboard)
{
    data.write(kTwoGenres);
    auto form = load();
    data->clipboard = "old";
    control<ListBox>(form, "list")->select(0);
    form->ShowSelectedEntry();
    EXPECT_EQ(form->shownId(), "taro");
    EXPECT_EQ(form->shownPass(), "abc");  // a plain Pass from an old file
    EXPECT_EQ(control<SecretLineEdit>(form, "view(1)")->text(), "abc");
    EXPECT_EQ(control<QLineEdit>(form, "view(1)")->displayText(), palquin::widgets::masked("abc"));
    EXPECT_EQ(control<QLineEdit>(form, "view(1)")->displayText(),
              QString(3, palquin::widgets::kMaskChar));
    EXPECT_TRUE(data->clipboard.isEmpty());
    EXPECT_GE(data->clipboardClears, 1);
}

TEST_F(MainformStartup, ProtectedPassIsShownOpenedAndNeverAsStoredText)
{
    data.write(kTwoGenres);
    const auto stored = palquin::testing::protectNow("秘密のpass", {"銀行", "t-1234"}).stored;
    ASSERT_TRUE(stored.has_value());
    palquin::ini::WriteIni("date1", "date1P", *stored);

    auto form = load();
    control<ListBox>(form, "list")->select(1);
    form->ShowSelectedEntry();
    EXPECT_EQ(form->shownPass(), "秘密のpass");

    // The same stored text under a key of another user cannot be opened.
    data->keys.clear();
    data->keys.addKey();
    palquin::testing::reloadKey();
    control<ListBox>(form, "list")->select(1);
    form->ShowSelectedEntry();
    EXPECT_TRUE(form->shownPass().isEmpty());
    EXPECT_TRUE(control<SecretLineEdit>(form, "view(1)")->text().isEmpty());
}

// A second copy, and a folder where another user could let two copies run:
// the user is told what to put right, and the file is left alone.
TEST_F(MainformStartup, ARefusedStartTellsTheUserAndLeavesTheFileAlone)
{
    using palquin::platform::SoleCopyClaim;
    const struct {
        SoleCopyClaim claim;
        QString told;
    } refusals[] = {
        {{SoleCopyClaim::AnotherCopyRuns, {}}, QStringLiteral("既に起動されています")},
        {{SoleCopyClaim::FolderOpenToOthers, "/home/shared"},
         QStringLiteral(
             "このフォルダーはほかのユーザーも書き換えられるため、Palquin を起動できません。\n"
             "/home/shared\n"
             "フォルダーの持ち主を自分にし、ほかのユーザーの書き込みを外してください（chmod go-w）。")},
        {{SoleCopyClaim::LockNotOurs, "/home/me/app/.palquin.lock"},
         QStringLiteral(
             "起動の確認に使うファイルが Palquin の作ったままではないため、Palquin を起動できません。\n"
             "/home/me/app/.palquin.lock\n"
             "このファイルを削除してから、もう一度起動してください。")},
    };
    data.write(kTwoGenres);
    const QByteArray before = data.bytes();
    for (const auto& refusal : refusals) {
        data->soleCopy = refusal.claim;
        QString told;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                EXPECT_EQ(box->windowTitle(), "Palquin");
                EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                box->accept();
            }
        });
        mainform form;
        EXPECT_FALSE(form.Form_Load());
        EXPECT_EQ(told, refusal.told);
        EXPECT_FALSE(form.soleCopy());
        form.close();
        EXPECT_EQ(data.bytes(), before);
    }
}

TEST_F(MainformStartup, CloseAfterFirstStartCreatesTheSettings)
{
    {
        auto form = load();
        form->close();
    }
    for (const char* key : {"left", "top", "Width", "Height"})
        EXPECT_FALSE(palquin::ini::ReadIni("settei", key).isEmpty()) << key;
    EXPECT_EQ(palquin::ini::ReadIni("settei", "temae"), "0");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "user"), "0");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "jidou"), "0");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "syoki"), "-1");
}

TEST_F(MainformStartup, CloseAndRestartGivesBackGenreAndPlace)
{
    data.write(kTwoGenres);
    {
        auto form = load();
        control<ListBox>(form, "LName")->select(1);
        form->setLeftTwips(600);
        form->setWidthTwips(5100);
        form->close();
    }
    EXPECT_EQ(palquin::ini::ReadIni("settei", "syoki"), "1");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "user"), "2");
    auto form = load();
    EXPECT_EQ(form->currentGenre(), 2);
    EXPECT_FLOAT_EQ(form->leftTwips(), 600);
    EXPECT_FLOAT_EQ(form->widthTwips(), 5100);
}

TEST_F(MainformStartup, CloseAfterDamagedStartKeepsTheStoredGenreCount)
{
    data.write(with(kTwoGenres, "jidou", "x"));
    {
        auto form = load();
        EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), 0);
        form->close();
    }
    EXPECT_EQ(palquin::ini::ReadIni("settei", "user"), "2");
    EXPECT_EQ(palquin::ini::ReadIni("settei", "user2"), "趣味");
}

// A stored place from a screen that is gone: the window comes up wholly on
// the nearest screen, moved no further than that; a title bar still on a
// screen leaves the place alone. The file changes only at the close.
struct PlaceCase {
    const char* name;
    // The stored place in pixels, from the screen's own corners and the
    // window's outer size (300 x 200): x = ax * screen width + bx * window
    // width + cx, and the same for y.
    double ax, bx, cx, ay, by, cy;
    // Where the window ends up, in the same terms.
    double ex, fx, gx, ey, fy, gy;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MainformPlace : public ::testing::TestWithParam<PlaceCase> {
protected:
    DataFolder data;
};

TEST_P(MainformPlace, KeepsTheTitleBarOnAScreen)
{
    const PlaceCase& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr int kWidth = 300, kHeight = 200;
    auto at = [&](double a, double b, double d, int screenSize, int windowSize, int origin) {
        return origin + int(a * screenSize + b * windowSize + d);
    };
    const int left = at(c.ax, c.bx, c.cx, screen.width(), kWidth, screen.left());
    const int top = at(c.ay, c.by, c.cy, screen.height(), kHeight, screen.top());
    data.write(with(with(with(with(kTwoGenres, "left", QString::number(left * 15)), "top",
                              QString::number(top * 15)),
                         "Width", QString::number(kWidth * 15)),
                    "Height", QString::number(kHeight * 15)));
    const QByteArray stored = data.bytes();

    auto form = load();
    const int wantLeft = at(c.ex, c.fx, c.gx, screen.width(), kWidth, screen.left());
    const int wantTop = at(c.ey, c.fy, c.gy, screen.height(), kHeight, screen.top());
    EXPECT_FLOAT_EQ(form->leftTwips(), float(wantLeft * 15));
    EXPECT_FLOAT_EQ(form->topTwips(), float(wantTop * 15));
    EXPECT_FLOAT_EQ(form->widthTwips(), float(kWidth * 15));
    EXPECT_FLOAT_EQ(form->heightTwips(), float(kHeight * 15));
    EXPECT_EQ(data.bytes(), stored) << "nothing is written at start-up";

    form->close();
    EXPECT_EQ(palquin::ini::ReadIni("settei", "left"), QString::number(wantLeft * 15));
    EXPECT_EQ(palquin::ini::ReadIni("settei", "top"), QString::number(wantTop * 15));
}

INSTANTIATE_TEST_SUITE_P(
    Places, MainformPlace,
    ::testing::Values(PlaceCase{"onScreen", 0, 0, 100, 0, 0, 80, 0, 0, 100, 0, 0, 80},
                      // The left half off the screen, the title bar's right half on it.
                      PlaceCase{"halfOffToTheLeft", 0, -0.5, 0, 0, 0, 80, 0, -0.5, 0, 0, 0, 80},
                      // A monitor that was unplugged, far below and to the left.
                      PlaceCase{"farOffBelowLeft", -20, 0, 0, 100, 0, 0, 0, 0, 0, 1, -1, 0},
                      PlaceCase{"offToTheRight", 1, 0, 50, 0, 0, 80, 1, -1, 0, 0, 0, 80},
                      // The body shows, the title bar is above the screen's top.
                      PlaceCase{"titleBarAboveTheTop", 0, 0, 100, 0, 0, -30, 0, 0, 100, 0, 0, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& place) { return std::string(place.param.name); });
