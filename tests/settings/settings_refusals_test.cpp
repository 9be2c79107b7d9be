// Every operation of the settings window whose precondition fails, or whose
// confirmation is declined, changes nothing: not a byte of the file, not the
// lists, the selections, the flag or the boxes.

#include "settings_support.h"

#include "data/ini.h"
#include "widgets/listbox.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

using palquin::settings::Jsettei;
using namespace palquin::testing;

namespace {

// Genre 1 with five entries, 2 with one, 3 with `kazu3` (missing when none),
// 4 without entries.
QStringList refusalFile(const QString& user = "4", std::optional<QString> kazu3 = "x")
{
    QStringList lines = {"[settei]",   "jidou=0",    "user=" + user, "user1=ウェブ",
                         "user2=一つ", "user3=壊れ", "user4=空"};
    lines << genreLines(1,
                        {{"a", "ia", "pa"},
                         {"b", "ib", "pb"},
                         {"c", "ic", "pc"},
                         {"d", "id", "pd"},
                         {"e", "ie", "pe"}});
    lines << genreLines(2, {{"only", "io", "po"}});
    lines << "[date3]";
    if (kazu3)
        lines << "kazu=" + *kazu3;
    lines << "date0=x0"
          << "date0U=ix"
          << "date0P=px";
    lines << genreLines(4, {});
    return lines;
}

using Button = const char*;  // a button's object name

struct Refusal {
    const char* name;
    QStringList file;
    int genre;  // position chosen in the genre list; -1 leaves it as loaded
    int entry;  // position chosen in the entry list; -1 for none
    QStringList boxes;  // name, ID, Pass typed afterwards; empty leaves them
    QString ttuika;
    Button button;
    Answer answer;
    bool boxShown;
    std::function<void()> meanwhile = {};  // the file changed behind the window
};

const QStringList kFull = {"n", "i", "p"};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class SettingsRefusals : public SettingsTest, public ::testing::WithParamInterface<Refusal> {};

}  // namespace

TEST_P(SettingsRefusals, ChangeNothing)
{
    const Refusal& c = GetParam();
    open(c.file);
    if (c.genre >= 0)
        chooseGenre(c.genre);
    if (c.entry >= 0)
        chooseEntry(c.entry);
    if (!c.boxes.isEmpty())
        fill(c.boxes[0], c.boxes[1], c.boxes[2]);
    control<QLineEdit>(form, "Ttuika")->setText(c.ttuika);
    if (c.meanwhile) {
        c.meanwhile();
        reloadModel();
    }

    const QStringList genres = items(control<ListBox>(form, "LName"));
    const QStringList entries = items(control<ListBox>(form, "list"));
    const int genreAt = control<ListBox>(form, "LName")->listIndex();
    const int entryAt = control<ListBox>(form, "list")->listIndex();
    const int current = form->currentGenre();
    const bool chosen = form->entryChosen();
    const auto texts = [&] {
        return textsOf(form.get(), {"Tuika_Name", "Tuika_ID", "Tuika_Pass", "Ttuika"});
    };
    const QStringList boxes = texts();

    const BoxSeen seen = clickAnswering(control<QPushButton>(form, c.button), c.answer);

    EXPECT_EQ(seen.shown, c.boxShown);
    expectFile();
    EXPECT_EQ(items(control<ListBox>(form, "LName")), genres);
    EXPECT_EQ(items(control<ListBox>(form, "list")), entries);
    EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), genreAt);
    EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), entryAt);
    EXPECT_EQ(form->currentGenre(), current);
    EXPECT_EQ(form->entryChosen(), chosen);
    if (std::string_view(c.button) != "Command1") {
        EXPECT_EQ(texts(), boxes);
    }
}

namespace {

const auto damageKazu1 = [] { palquin::ini::WriteIni("date1", "kazu", "x"); };
const QStringList kNoGenres = refusalFile("0");

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Operations, SettingsRefusals,
    ::testing::Values(
        // Entry editing
        Refusal{
            "addNameEmpty", refusalFile(), 0, -1, {"", "i", "p"}, "", "Ctuika", Answer::Ok, false},
        Refusal{
            "addIdEmpty", refusalFile(), 0, -1, {"n", "", "p"}, "", "Ctuika", Answer::Ok, false},
        Refusal{
            "addPassEmpty", refusalFile(), 0, -1, {"n", "i", ""}, "", "Ctuika", Answer::Ok, false},
        Refusal{"addKazuNotANumber", refusalFile(), 2, -1, kFull, "", "Ctuika", Answer::Ok, false},
        Refusal{"addKazuMissing", refusalFile("4", std::nullopt), 2, -1, kFull, "", "Ctuika",
                Answer::Ok, false},
        Refusal{"addKazuBeyondAList", refusalFile("4", "40000"), 2, -1, kFull, "", "Ctuika",
                Answer::Ok, false},
        Refusal{"addKazuBelowNone", refusalFile("4", "-2"), 2, -1, kFull, "", "Ctuika", Answer::Ok,
                false},
        Refusal{"addNoGenre", kNoGenres, -1, -1, kFull, "", "Ctuika", Answer::Ok, false},
        Refusal{"changeNothingChosen", refusalFile(), 0, -1, kFull, "", "Chenkou", Answer::Ok,
                false},
        Refusal{"changeBoxEmpty",
                refusalFile(),
                0,
                1,
                {"n", "", "p"},
                "",
                "Chenkou",
                Answer::Ok,
                false},
        Refusal{"deleteNothingChosen", refusalFile(), 0, -1, {}, "", "Csakujo", Answer::Ok, false},
        Refusal{"deleteCancel", refusalFile(), 0, 2, {}, "", "Csakujo", Answer::Cancel, true},
        Refusal{"deleteEscape", refusalFile(), 0, 2, {}, "", "Csakujo", Answer::Escape, true},
        Refusal{"clearCancel", refusalFile(), 0, 2, {}, "", "Csclear", Answer::Cancel, true},
        Refusal{"clearEscape", refusalFile(), 0, -1, {}, "", "Csclear", Answer::Escape, true},
        Refusal{"clearNoGenre", kNoGenres, -1, -1, {}, "", "Csclear", Answer::Ok, false},
        // Entry order
        Refusal{"upFirst", refusalFile(), 0, 0, {}, "", "Cup", Answer::Ok, false},
        Refusal{"topFirst", refusalFile(), 0, 0, {}, "", "Callup", Answer::Ok, false},
        Refusal{"downLast", refusalFile(), 0, 4, {}, "", "Cdown", Answer::Ok, false},
        Refusal{"bottomLast", refusalFile(), 0, 4, {}, "", "Calldown", Answer::Ok, false},
        Refusal{"upOnlyEntry", refusalFile(), 1, 0, {}, "", "Cup", Answer::Ok, false},
        Refusal{"bottomOnlyEntry", refusalFile(), 1, 0, {}, "", "Calldown", Answer::Ok, false},
        Refusal{"upNothingChosen", refusalFile(), 0, -1, {}, "", "Cup", Answer::Ok, false},
        Refusal{"downNothingChosen", refusalFile(), 0, -1, {}, "", "Cdown", Answer::Ok, false},
        Refusal{"topNothingChosen", refusalFile(), 0, -1, {}, "", "Callup", Answer::Ok, false},
        Refusal{"bottomNothingChosen", refusalFile(), 0, -1, {}, "", "Calldown", Answer::Ok, false},
        Refusal{"upKazuDamagedSince",
                refusalFile(),
                0,
                2,
                {},
                "",
                "Cup",
                Answer::Ok,
                false,
                damageKazu1},
        Refusal{"bottomKazuDamagedSince",
                refusalFile(),
                0,
                2,
                {},
                "",
                "Calldown",
                Answer::Ok,
                false,
                damageKazu1},
        Refusal{"downEntryBeyondKazu",
                refusalFile(),
                0,
                3,
                {},
                "",
                "Cdown",
                Answer::Ok,
                false,
                [] { palquin::ini::WriteIni("date1", "kazu", "2"); }},
        // Genre editing
        Refusal{"newGenreCountNotANumber",
                refusalFile("abc"),
                -1,
                -1,
                {},
                "名前",
                "CLtuika",
                Answer::Ok,
                false},
        Refusal{"renameEmpty", refusalFile(), 1, -1, {}, "", "CNamehenkou", Answer::Ok, false},
        Refusal{"renameNoGenre", kNoGenres, -1, -1, {}, "名前", "CNamehenkou", Answer::Ok, false},
        Refusal{
            "genreDeleteCancel", refusalFile(), 1, -1, {}, "", "CLsakujo", Answer::Cancel, true},
        Refusal{
            "genreDeleteEscape", refusalFile(), 1, -1, {}, "", "CLsakujo", Answer::Escape, true},
        Refusal{"genreDeleteNoGenres", kNoGenres, -1, -1, {}, "", "CLsakujo", Answer::Ok, true},
        Refusal{
            "genreDeleteBeforeDamaged", refusalFile(), 1, -1, {}, "", "CLsakujo", Answer::Ok, true},
        // Genre order
        Refusal{"genreUpFirst", refusalFile(), 0, -1, {}, "", "CLup", Answer::Ok, false},
        Refusal{"genreDownLast", refusalFile(), 3, -1, {}, "", "CLdown", Answer::Ok, false},
        Refusal{"genreUpNoGenres", kNoGenres, -1, -1, {}, "", "CLup", Answer::Ok, false},
        Refusal{"genreDownNoGenres", kNoGenres, -1, -1, {}, "", "CLdown", Answer::Ok, false},
        Refusal{"genreUpOverDamaged", refusalFile(), 3, -1, {}, "", "CLup", Answer::Ok, false},
        Refusal{"genreDownOntoDamaged", refusalFile(), 1, -1, {}, "", "CLdown", Answer::Ok, false},
        Refusal{"genreUpDamagedItself",
                refusalFile("4", std::nullopt),
                2,
                -1,
                {},
                "",
                "CLup",
                Answer::Ok,
                false},
        // Closing
        Refusal{"closeNoGenre", kNoGenres, -1, -1, {}, "", "Command1", Answer::Ok, false},
        Refusal{"closeKazuDamaged", refusalFile(), 2, -1, {}, "", "Command1", Answer::Ok, false}),
    [](const ::testing::TestParamInfo<Refusal>& caseInfo) {
        return std::string(caseInfo.param.name);
    });
