// Entry reordering on a genre of five entries, one of them without its ID
// key: every value moves as stored, through `save`, and the moved entry ends
// up selected and shown.

#include "settings_support.h"

#include "widgets/listbox.h"

#include <QLineEdit>
#include <QPushButton>

using palquin::settings::Jsettei;
using namespace palquin::testing;

namespace {

using Button = const char*;  // a button's object name

class SettingsEntryOrder : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        e = {sealedEntry("メール", "taro", "pw-0"),
             {"銀行", "t-1234", "plain-1"},
             sealedEntry("買い物", "", "pw-2"),
             sealedEntry("ゲーム", "g3", "pw-3"),
             sealedEntry("地図", "m4", "pw-4")};
        QStringList lines = {"[settei]", "user=2", "user1=ウェブ", "user2=他"};
        lines << genreLines(1, e);
        lines << genreLines(2, {{"x", "ix", "px"}, {"y", "iy", "py"}});
        // Left by earlier moves: a held genre, and an entry held from index 2.
        lines << "[save]"
              << "user=前"
              << "kazu=0"
              << "date2=古"
              << "date2U=古id"
              << "date2P=古pw";
        open(lines);
    }

    void store(const QString& section, int i, const StoredEntry& entry)
    {
        model.set(section, QStringLiteral("date%1").arg(i), entry.name);
        model.set(section, QStringLiteral("date%1U").arg(i), entry.id);
        model.set(section, QStringLiteral("date%1P").arg(i), entry.pass);
    }
    void expectShown(int d, const StoredEntry& moved)
    {
        EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), d);
        EXPECT_TRUE(form->entryChosen());
        EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), moved.name);
        EXPECT_EQ(control<QLineEdit>(form, "Tuika_ID")->text(), moved.id);
        // Opened from the file for the name and ID now beside it.
        const QString clear = opened(moved);
        EXPECT_FALSE(clear.isEmpty());
        EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), clear);
    }

    std::vector<StoredEntry> e;
};

struct Move {
    const char* name;
    Button button;
    int s;
    std::vector<int> order;  // the former index now at each position
    int d;  // the moved entry's new place
};

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

class SettingsEntryMoves : public SettingsEntryOrder, public ::testing::WithParamInterface<Move> {};

}  // namespace

TEST_P(SettingsEntryMoves, RewriteTheKeysBetweenTheTwoPlacesOnly)
{
    const Move& m = GetParam();
    chooseEntry(m.s);
    click(form, m.button);

    QStringList listed;
    for (int i = 0; i < 5; ++i) {
        listed << e[m.order[i]].name;
        if (m.order[i] != i)
            store("date1", i, e[m.order[i]]);  // a missing ID arrives as an empty key
    }
    store("save", m.s, e[m.s]);  // held under its index before the move
    expectFile();
    EXPECT_EQ(items(control<ListBox>(form, "list")), listed);
    expectShown(m.d, e[m.s]);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SettingsEntryMoves,
    ::testing::Values(Move{"upFromTwo", "Cup", 2, {0, 2, 1, 3, 4}, 1},
                      Move{"downFromTwo", "Cdown", 2, {0, 1, 3, 2, 4}, 3},
                      Move{"topFromThree", "Callup", 3, {3, 0, 1, 2, 4}, 0},
                      Move{"topFromOneIsOneUp", "Callup", 1, {1, 0, 2, 3, 4}, 0},
                      Move{"upFromOne", "Cup", 1, {1, 0, 2, 3, 4}, 0},
                      Move{"bottomFromZero", "Calldown", 0, {1, 2, 3, 4, 0}, 4},
                      Move{"bottomFromTwo", "Calldown", 2, {0, 1, 3, 4, 2}, 4},
                      Move{"downFromThree", "Cdown", 3, {0, 1, 2, 4, 3}, 4}),
    [](const ::testing::TestParamInfo<Move>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST_F(SettingsEntryOrder, UpThenDownGivesBackTheGenre)
{
    chooseEntry(3);
    click(form, "Cup");
    click(form, "Cdown");
    store("save", 3, e[3]);
    store("save", 2, e[3]);  // the second move held it from index 2
    model.set("date1", "date2U", "");  // the missing ID came back as an empty key
    expectFile();
    EXPECT_EQ(items(control<ListBox>(form, "list")),
              QStringList({"メール", "銀行", "買い物", "ゲーム", "地図"}));
    expectShown(3, e[3]);
}

TEST_F(SettingsEntryOrder, AMoveLeavesTheOtherGenreAndItsCountAlone)
{
    chooseGenre(1);
    chooseEntry(1);
    click(form, "Callup");
    store("date2", 0, {"y", "iy", "py"});
    store("date2", 1, {"x", "ix", "px"});
    store("save", 1, {"y", "iy", "py"});
    expectFile();
    EXPECT_EQ(fileValue("date2", "kazu"), "1");
}
