// Genre editing and reordering on four genres of unequal size: new, rename,
// delete with renumbering, and the moves through the holding slot. Every
// value travels as stored.

#include "settings_support.h"

#include "settings/ask.h"
#include "widgets/listbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using palquin::settings::Jsettei;
using namespace palquin::testing;

namespace {

// The title, bold as window managers draw it, fits whole beside a title
// bar's icon and buttons.
void expectTitleFits(const BoxSeen& box)
{
    QFont bold = box.font;
    bold.setBold(true);
    const QFontMetrics title(bold);
    EXPECT_GE(box.width, title.horizontalAdvance(box.title) + 4 * title.height())
        << qPrintable(box.title);
}

struct Genre {
    QString name;
    std::vector<StoredEntry> entries;
};

QStringList names(const std::vector<Genre>& genres)
{
    QStringList out;
    for (const Genre& g : genres)
        out << g.name;
    return out;
}

QStringList entryNames(const Genre& genre)
{
    QStringList out;
    for (const StoredEntry& entry : genre.entries)
        out << entry.name;
    return out;
}

class SettingsGenres : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        g = {{"仕事",
              {sealedEntry("a0", "ia0", "pa0"),
               {"a1", "ia1", "plain-a1"},
               sealedEntry("a2", "ia2", "pa2"),
               sealedEntry("a3", "ia3", "pa3"),
               sealedEntry("a4", "ia4", "pa4")}},
             {"趣味", {sealedEntry("b0", "ib0", "pb0"), {"b1", "ib1", "plain-b1"}}},
             {"空", {}},
             {"銀行",
              {sealedEntry("d0", "id0", "pd0"), sealedEntry("d1", "", "pd1"),
               sealedEntry("d2", "id2", "pd2")}}};
        QStringList lines = {"[settei]", "jidou=0", "user=4"};
        for (int i = 0; i < 4; ++i)
            lines << QStringLiteral("user%1=%2").arg(i + 1).arg(g[i].name);
        lines << "syoki=0";
        for (int i = 0; i < 4; ++i)
            lines << genreLines(i + 1, g[i].entries);
        open(lines);
        fill("名", "id", "pw");  // the input boxes are left alone by every genre operation
        control<QLineEdit>(form, "Ttuika")->setText("");
    }

    // A genre as it arrives in a slot: name, count, then its entries, in the
    // order of the genre copy; a missing ID arrives as an empty key.
    void storeGenre(const QString& nameSection, const QString& nameKey, const QString& section,
                    const Genre& genre)
    {
        model.set(nameSection, nameKey, genre.name);
        model.set(section, "kazu", QString::number(int(genre.entries.size()) - 1));
        for (int i = 0; i < int(genre.entries.size()); ++i) {
            model.set(section, QStringLiteral("date%1").arg(i), genre.entries[i].name);
            model.set(section, QStringLiteral("date%1U").arg(i), genre.entries[i].id);
            model.set(section, QStringLiteral("date%1P").arg(i), genre.entries[i].pass);
        }
    }
    void storeSlot(int slot, const Genre& genre)
    {
        storeGenre("settei", QStringLiteral("user%1").arg(slot), QStringLiteral("date%1").arg(slot),
                   genre);
    }
    void storeHeld(const Genre& genre) { storeGenre("save", "user", "save", genre); }

    void expectCurrent(const std::vector<Genre>& listed, int position)
    {
        EXPECT_EQ(items(control<ListBox>(form, "LName")), names(listed));
        EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), position);
        EXPECT_EQ(form->currentGenre(), position + 1);
        EXPECT_EQ(items(control<ListBox>(form, "list")),
                  position >= 0 ? entryNames(listed[position]) : QStringList());
        EXPECT_FALSE(form->entryChosen());
        EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), "名");
        EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), "pw");
    }

    // Each Pass of the genre now at `position` opens in the box, for the name
    // and ID it moved with. Chooses that genre and its entries.
    void expectPassesOpen(int position, const Genre& genre)
    {
        SCOPED_TRACE(genre.name.toStdString());
        chooseGenre(position);
        for (int i = 0; i < int(genre.entries.size()); ++i) {
            chooseEntry(i);
            const QString clear = opened(genre.entries[i]);
            EXPECT_FALSE(clear.isEmpty());
            EXPECT_EQ(control<SecretLineEdit>(form, "Tuika_Pass")->text(), clear) << i;
        }
    }

    std::vector<Genre> g;
};

}  // namespace

TEST_F(SettingsGenres, NewGenreGoesLastAndLeavesTheCurrentGenreCurrent)
{
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;  // Qt::Key_unknown: the button is clicked
        QString stored;
    };
    const Case cases[] = {{"empty name", "", Qt::Key_unknown, "新規項目"},
                          {"typed name", "旅行", Qt::Key_unknown, "旅行"},
                          {"Enter", "旅行", Qt::Key_Return, "旅行"},
                          {"keypad Enter", "旅行", Qt::Key_Enter, "旅行"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        chooseGenre(1);
        chooseEntry(1);
        control<QLineEdit>(form, "Ttuika")->setText(c.typed);
        if (c.key == Qt::Key_unknown)
            click(form, "CLtuika");
        else
            QTest::keyClick(control<QLineEdit>(form, "Ttuika"), c.key);

        model.set("date5", "kazu", "-1");
        model.set("settei", "user", "5");
        model.set("settei", "user5", c.stored);
        expectFile();
        EXPECT_EQ(items(control<ListBox>(form, "LName")), names(g) + QStringList{c.stored});
        EXPECT_EQ(control<ListBox>(form, "LName")->listIndex(), 1);
        EXPECT_EQ(form->currentGenre(), 2);
        EXPECT_EQ(control<ListBox>(form, "list")->listIndex(), 1);
        EXPECT_TRUE(form->entryChosen());
        EXPECT_EQ(control<QLineEdit>(form, "Ttuika")->text(), "");
    }
}

TEST_F(SettingsGenres, NewGenreOnANumberUsedBeforeShowsNoneOfItsOldEntries)
{
    chooseGenre(3);
    clickAnswering(control<QPushButton>(form, "CLsakujo"), Answer::Ok);  // date4 stays in the file
    click(form, "CLtuika");
    control<ListBox>(form, "LName")->select(3);
    model.set("settei", "user", "4");
    model.set("date4", "kazu", "-1");
    model.set("settei", "user4", "新規項目");
    expectFile();
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
}

TEST_F(SettingsGenres, TheFirstGenreIsMadeHereOnAFirstStart)
{
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "user 0" : "no file");
        data.writeBytes({});
        QFile::remove(data.path());
        if (withFile)
            open({"[settei]", "jidou=0", "user=0", "syoki=-1"});
        else
            openWithoutFile();
        EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), 0);
        EXPECT_EQ(form->currentGenre(), 0);

        control<QLineEdit>(form, "Ttuika")->setText("最初");
        click(form, "CLtuika");
        model.set("date1", "kazu", "-1");
        model.set("settei", "user", "1");
        model.set("settei", "user1", "最初");
        expectFile();
        EXPECT_EQ(form->currentGenre(), 0);  // made, not chosen

        chooseGenre(0);
        fill("最初の", "id", "pw");
        click(form, "Ctuika");
        EXPECT_EQ(items(control<ListBox>(form, "list")), QStringList{"最初の"});
        EXPECT_EQ(fileValue("date1", "kazu"), "0");
    }
}

TEST_F(SettingsGenres, RenameWritesOnlyTheCurrentGenresName)
{
    chooseGenre(2);
    control<QLineEdit>(form, "Ttuika")->setText("予定");
    click(form, "CNamehenkou");
    model.set("settei", "user3", "予定");
    expectFile();
    g[2].name = "予定";
    expectCurrent(g, 2);
    EXPECT_EQ(control<QLineEdit>(form, "Ttuika")->text(), "");
}

TEST_F(SettingsGenres, DeleteRenumbersTheGenresBehindAsStored)
{
    for (const int k : {1, 2, 4}) {
        SCOPED_TRACE(k);
        SetUp();
        chooseGenre(k - 1);
        const BoxSeen box = clickAnswering(control<QPushButton>(form, "CLsakujo"), Answer::Ok);
        EXPECT_EQ(box.title, "このジャンルに登録してある 認証Pass が全て消えます");
        EXPECT_EQ(
            box.text,
            "このまま続けるとこのジャンルに登録してある 認証Pass が全て消えてしまいます。\n"
            "「このジャンルの 認証Pass はもう使わない！」と言う場合は「ＯＫ」を押してください。\n"
            "\n"
            "中止する場合は「キャンセル」を押してください");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
        expectTitleFits(box);

        model.set("settei", "user", "3");
        // Each renumbered slot keeps its former occupant's entries above its
        // new count; slot 4 stays as it was.
        for (int h = k + 1; h <= 4; ++h)
            storeSlot(h - 1, g[h - 1]);
        expectFile();
        std::vector<Genre> left = g;
        left.erase(left.begin() + (k - 1));
        expectCurrent(left, k == 4 ? 2 : k - 1);
        for (int h = k + 1; h <= 4; ++h)
            expectPassesOpen(h - 2, g[h - 1]);
    }
}

TEST_F(SettingsGenres, DeletingTheLastGenreLeftLeavesNoGenreCurrent)
{
    open({"[settei]", "user=1", "user1=一つ", "[date1]", "kazu=0", "date0=e", "date0U=i",
          "date0P=p"});
    chooseEntry(0);
    clickAnswering(control<QPushButton>(form, "CLsakujo"), Answer::Ok);
    model.set("settei", "user", "0");
    expectFile();
    EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), 0);
    EXPECT_EQ(form->currentGenre(), 0);
    EXPECT_EQ(control<ListBox>(form, "list")->listCount(), 0);
    EXPECT_FALSE(form->entryChosen());

    // No genre to write to: the entry buttons have nothing to act on.
    fill("n", "i", "p");
    click(form, "Ctuika");
    click(form, "Chenkou");
    expectFile();
}

namespace {

struct GenreMove {
    const char* name;
    const char* button;  // its object name
    int position;  // selected before
    int a;  // genres a and a + 1 change places
    int after;  // selected afterwards
};

void PrintTo(const GenreMove& m, std::ostream* os) { *os << m.name; }

class SettingsGenreMoves : public SettingsGenres,
                           public ::testing::WithParamInterface<GenreMove> {};

}  // namespace

TEST_P(SettingsGenreMoves, ExchangeTwoNeighboursThroughTheHoldingSlot)
{
    const GenreMove& m = GetParam();
    chooseGenre(m.position);
    click(form, m.button);

    const int a = m.a;
    storeHeld(g[a - 1]);  // the upper genre of the pair, whichever moved
    storeSlot(a, g[a]);
    storeSlot(a + 1, g[a - 1]);
    expectFile();
    std::vector<Genre> listed = g;
    std::swap(listed[a - 1], listed[a]);
    expectCurrent(listed, m.after);
    expectPassesOpen(a - 1, listed[a - 1]);
    expectPassesOpen(a, listed[a]);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SettingsGenreMoves,
                         ::testing::Values(GenreMove{"secondUpOverFirst", "CLup", 1, 1, 0},
                                           GenreMove{"firstDownUnderSecond", "CLdown", 0, 1, 1},
                                           GenreMove{"emptyGenreUp", "CLup", 2, 2, 1},
                                           GenreMove{"emptyGenreDown", "CLdown", 2, 3, 3},
                                           GenreMove{"lastUp", "CLup", 3, 3, 2}),
                         [](const ::testing::TestParamInfo<GenreMove>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

TEST_F(SettingsGenres, UpThenDownGivesBackEveryGenreAsItWas)
{
    // What any reader sees: the count, the names, and each genre's entries up to its kazu.
    const auto readable = [this] {
        QStringList out = {fileValue("settei", "user")};
        for (int slot = 1; slot <= 4; ++slot) {
            const QString section = QStringLiteral("date%1").arg(slot);
            out << fileValue("settei", QStringLiteral("user%1").arg(slot))
                << fileValue(section, "kazu");
            for (int i = 0; i <= fileValue(section, "kazu").toInt(); ++i) {
                for (const char* suffix : {"", "U", "P"})
                    out << fileValue(section, QStringLiteral("date%1%2").arg(i).arg(suffix));
            }
        }
        return out;
    };
    for (const int position : {1, 2, 3}) {
        SCOPED_TRACE(position);
        SetUp();
        const QStringList before = readable();
        chooseGenre(position);
        click(form, "CLup");
        click(form, "CLdown");
        EXPECT_EQ(readable(), before);
        expectCurrent(g, position);

        // Beyond the bounds: the slot of the smaller genre keeps the larger
        // one's entries from the first exchange, and the holding slot holds
        // the genre held last over the one held first.
        storeHeld(g[position - 1]);
        storeSlot(position, g[position]);
        storeSlot(position + 1, g[position - 1]);
        storeHeld(g[position]);
        storeSlot(position, g[position - 1]);
        storeSlot(position + 1, g[position]);
        expectFile();
    }
}

// A box whose text is shorter than its title is as wide as the title.
TEST(SettingsAsk, BoxIsWideEnoughForItsTitle)
{
    QPushButton opener;
    QObject::connect(&opener, &QPushButton::clicked, [] {
        palquin::settings::askOkCancel(
            nullptr, "このジャンルに登録してある 認証Pass が全て消えます", "よろしいですか？",
            QMessageBox::Question, QMessageBox::Cancel);
    });
    const BoxSeen box = clickAnswering(&opener, Answer::Cancel);
    ASSERT_TRUE(box.shown);
    expectTitleFits(box);
}
