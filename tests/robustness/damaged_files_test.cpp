// Damaged and unusual data files, and data files that may not be written:
// both windows open on each, stay usable through a round of operations, end
// every step in bounded time and lose nothing. Keys a step does not write
// keep their bytes (junk, comments and duplicates too); a file that may not
// be written stays as it was.

#include "robustness/robustness_support.h"
#include "settings/settings_support.h"
#include "support/await.h"
#include "support/controls.h"
#include "support/notices.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "profile/cp932.h"
#include "settings/genre_store.h"
#include "support/datafile.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace palquin;
using namespace palquin::testing;
using palquin::mainwindow::mainform;
using palquin::settings::Jsettei;

namespace {

// A step that takes longer than this has hung, whatever the file and however
// slow the machine or the sanitizer build: a guard against hangs, not a speed goal.
constexpr qint64 kStepBoundMs = 60000;

QString sealedPass(const QString& pass, const palquin::pass::Entry& entry)
{
    const auto stored = palquin::testing::protectNow(pass, entry).stored;
    if (!stored)
        qFatal("cannot seal a Pass for the fixture");
    return *stored;
}

// Three genres; the first has three entries, one Pass sealed and two plain
// as an old file has them.
QStringList baseLines()
{
    QStringList lines = {"[settei]",   "jidou=0",    "user=3",      "user1=仕事",
                         "user2=趣味", "user3=銀行", "syoki=0",     "left=1500",
                         "top=1500",   "Width=4500", "Height=6000", "temae=0"};
    lines << genreLines(1,
                        {{"メール", "taro", sealedPass("秘密", {"メール", "taro"})},
                         {"銀行", "t-1234", "plain1"},
                         {"会社", "tanaka", "plain2"}});
    lines << genreLines(2, {{"a", "ia", "pa"}, {"b", "ib", "pb"}});
    lines << genreLines(3, {});
    return lines;
}

QByteArray base() { return DataFolder::encode(baseLines()); }

QByteArray sj(const QString& text) { return profile::cp932::encode(text); }

// The base with `key` of `section` set to `value`, or without the key.
QByteArray with(const QString& section, const QString& key, const std::optional<QString>& value)
{
    QStringList lines = baseLines();
    QString current;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (lines[n].startsWith('[')) {
            current = lines[n].mid(1, lines[n].size() - 2);
        } else if (current == section && lines[n].startsWith(key + '=')) {
            if (value)
                lines[n] = key + '=' + *value;
            else
                lines.removeAt(n);
            return DataFolder::encode(lines);
        }
    }
    qFatal("no key %s in the base file", qPrintable(key));
}

// The base with the bytes `from` replaced by `to`.
QByteArray replaced(const QString& from, const QByteArray& to)
{
    QByteArray bytes = base();
    const qsizetype at = bytes.indexOf(sj(from));
    if (at < 0)
        qFatal("no %s in the base file", qPrintable(from));
    return bytes.replace(at, sj(from).size(), to);
}

QByteArray fixtureFile(const char* name)
{
    QFile file(QStringLiteral(PALQUIN_FIXTURES "/damaged/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return file.readAll();
}

QByteArray junk(int size)
{
    QRandomGenerator random(20241220);  // the same junk every run
    QByteArray out(size, '\0');
    for (char& c : out)
        c = char(random.bounded(256));
    return out;
}

QByteArray utf16le(const QByteArray& cp932)
{
    const QString text = profile::cp932::decode(cp932);
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// About 10 MB as a heavy user's file would be: 70 genres of 500 entries, each
// Pass sealed, then three small genres, the ones the operations work on. A
// few seals are shared out, so most are not of their entry's name and ID:
// nothing here opens them.
constexpr int kBigGenres = 70;
QByteArray tenMegabytes()
{
    QStringList passes;
    for (int i = 0; i < 64; ++i)
        passes << sealedPass(QStringLiteral("pw%1").arg(i),
                             {QStringLiteral("サイト%1").arg(i), {}});
    QStringList lines = {"[settei]", "jidou=0", QStringLiteral("user=%1").arg(kBigGenres + 3)};
    for (int g = 1; g <= kBigGenres + 3; ++g)
        lines << QStringLiteral("user%1=ジャンル%1").arg(g);
    lines << "syoki=0"
          << "left=1500"
          << "top=1500"
          << "Width=4500"
          << "Height=6000"
          << "temae=0";
    QByteArray out = DataFolder::encode(lines);
    for (int g = 1; g <= kBigGenres; ++g) {
        std::vector<StoredEntry> entries;
        for (int i = 0; i < 500; ++i) {
            entries.push_back({QStringLiteral("サイト%1-%2").arg(g).arg(i),
                               QStringLiteral("user%1.%2@example.jp").arg(g).arg(i),
                               passes[(g * 500 + i) % passes.size()]});
        }
        out += DataFolder::encode(genreLines(g, entries));
    }
    out += DataFolder::encode(genreLines(kBigGenres + 1, {{"x", "ix", "px"}, {"y", "iy", "py"}}));
    out += DataFolder::encode(genreLines(kBigGenres + 2, {{"z", "iz", "pz"}}));
    out += DataFolder::encode(genreLines(kBigGenres + 3, {}));
    return out;
}

enum class Place { File, Directory, DanglingLink, ReadOnlyFile, ReadOnlyFolder };

struct Damage {
    std::string name;
    std::function<QByteArray()> bytes;
    Place place = Place::File;
    int genre = 0;  // the genre position the operations work on
    std::optional<int> genres = {};  // genres the settings window lists, where the case decides
    std::optional<int> mainGenres = {};  // and the main window
    std::optional<int> entries = {};  // entries the settings window lists for that genre
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// The damaged numbers: each key the windows read as a number, with each
// kind of value that is not the number they need.
struct Bad {
    const char* label;
    std::optional<QString> value;
};
const Bad kBadNumbers[] = {
    {"missing", std::nullopt}, {"empty", ""},        {"minus1", "-1"},    {"minus1e9", "-1e9"},
    {"oneAndHalf", "1.5"},     {"notANumber", "x1"}, {"n32767", "32767"}, {"n40000", "40000"},
    {"n1e9", "1e9"},           {"n3e38", "3e38"},    {"inf", "inf"},
};

std::vector<Damage> numberCases()
{
    std::vector<Damage> out;
    const std::pair<QString, QString> keys[] = {
        {"settei", "user"},  {"date1", "kazu"},   {"settei", "syoki"},
        {"settei", "jidou"}, {"settei", "temae"}, {"settei", "left"},
        {"settei", "top"},   {"settei", "Width"}, {"settei", "Height"}};
    for (const auto& [section, key] : keys) {
        for (const Bad& bad : kBadNumbers) {
            Damage d{key.toStdString() + "_" + bad.label,
                     [section = section, key = key, value = bad.value] {
                         return with(section, key, value);
                     }};
            const QString v = bad.value.value_or(QString());
            d.genres = d.mainGenres = 3;
            d.entries = 3;
            if (key == "user") {
                // Rounded as whole numbers are; a count beyond a list, or
                // below none, is no count.
                d.genres = d.mainGenres = v == "1.5" ? 2 : v == "32767" ? 32767 : 0;
                d.entries = *d.genres > 0 ? 3 : 0;
            } else if (key == "kazu") {
                d.entries = v == "1.5" ? 3 : 0;
            } else if (key == "jidou") {
                d.mainGenres = v == "1.5" ? 3 : 0;  // 2, greyed, is a state
            }
            out.push_back(std::move(d));
        }
    }
    return out;
}

std::vector<Damage> allCases()
{
    std::vector<Damage> out = {
        {"intact", base, Place::File, 0, 3, 3, 3},
        // Names and values of any length: the reader gives back 254 bytes.
        {"genreName2MB",
         [] { return replaced("user1=仕事", "user1=" + sj("あ").repeated(1 << 20)); }, Place::File,
         0, 3, 3, 3},
        {"entryName3MB",
         [] { return replaced("date0=メール", "date0=" + QByteArray(3 << 20, 'n')); }, Place::File,
         0, 3, 3, 3},
        {"id1MB", [] { return replaced("date0U=taro", "date0U=" + QByteArray(1 << 20, 'i')); }},
        {"sealedLookingPass1MB",
         [] { return replaced("date1P=plain1", "date1P={pq1}" + QByteArray(1 << 20, 'A')); }},
        {"otherValue2MB",
         [] { return replaced("temae=0", "temae=0\r\nmemo=" + sj("メモ").repeated(1 << 19)); }},
        {"keyName1MB",
         [] { return replaced("temae=0", "temae=0\r\n" + QByteArray(1 << 20, 'k') + "=v"); }},
        {"sectionName1MB",
         [] { return base() + "[" + QByteArray(1 << 20, 's') + "]\r\nuser=1\r\n"; }},
        {"lineWithoutEquals5MB",
         [] { return replaced("syoki=0", "syoki=0\r\n" + QByteArray(5 << 20, 'j')); }, Place::File,
         0, 3, 3, 3},
        // Code page 932 gone wrong.
        {"invalidCp932", [] { return fixtureFile("invalid-cp932.ini"); }},
        {"loneLeadByteAtTheEnd", [] { return fixtureFile("lone-lead-byte-line.ini"); }},
        {"valueEndsInLeadByte", [] { return fixtureFile("value-ends-in-lead-byte.ini"); }},
        {"mixedLineBreaks", [] { return fixtureFile("mixed-line-breaks.ini"); }},
        {"duplicates", [] { return fixtureFile("duplicates.ini"); }, Place::File, 0, 3, 3, 3},
        {"noSettei", [] { return fixtureFile("no-settei.ini"); }, Place::File, 0, 0, 0},
        {"utf16le", [] { return utf16le(base()); }, Place::File, 0, 3, 3, 3},
        {"utf16leOddByte", [] { return utf16le(base()) + "x"; }, Place::File, 0, 3, 3, 3},
        // As for the Windows reader, a UTF-8 mark is text: the first header is none.
        {"utf8Mark", [] { return "\xEF\xBB\xBF" + base(); }, Place::File, 0, 0, 0},
        // Not text at all, or text around junk.
        {"empty", [] { return QByteArray(); }, Place::File, 0, 0, 0},
        {"onlyLineBreaks", [] { return QByteArray("\r\n\n\r\r\n", 6); }, Place::File, 0, 0, 0},
        {"binaryJunk", [] { return junk(1 << 16); }},
        {"junkThenFile", [] { return junk(4096) + "\r\n" + base(); }},
        {"fileThenJunk", [] { return base() + junk(4096); }, Place::File, 0, 3, 3, 3},
        {"nulBytes",
         [] { return replaced("user2=趣味", QByteArray("user2=\0hidden\r\n\0[date1]\0", 25)); }},
        {"tenMegabytes", tenMegabytes, Place::File, kBigGenres, kBigGenres + 3, kBigGenres + 3, 2},
        // Files that may not be written, and no file where one should be.
        {"readOnlyFile", base, Place::ReadOnlyFile, 0, 3, 3, 3},
        {"readOnlyFolder", base, Place::ReadOnlyFolder, 0, 3, 3, 3},
        {"directory", {}, Place::Directory, 0, 0, 0},
        {"danglingLink", {}, Place::DanglingLink, 0, 0, 0},
    };
    for (Damage& d : numberCases())
        out.push_back(std::move(d));
    return out;
}

// Whether a key is one of those given (folded), "*" for every key of a section.
MayWrite writes(std::vector<std::pair<QString, QString>> keys)
{
    for (auto& [section, key] : keys) {
        section = section.toLower();
        key = key.toLower();
    }
    return [keys](const QString& section, const QString& key) {
        for (const auto& [s, k] : keys) {
            if (s == section && (k == "*" || k == key))
                return true;
        }
        return false;
    };
}

const MayWrite kNothing = [](const QString&, const QString&) { return false; };

class DamagedFile : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override
    {
        pass::ForgetKey();
        const Damage& d = GetParam();
        switch (d.place) {
            case Place::Directory:
                ASSERT_TRUE(QDir().mkdir(data.path()));
                break;
            case Place::DanglingLink:
                ASSERT_TRUE(QFile::link(data.dir.filePath("gone.ini"), data.path()));
                break;
            default:
                data.writeBytes(d.bytes());
        }
        if (d.place == Place::ReadOnlyFile) {
            ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 0400), 0);
        }
        if (d.place == Place::ReadOnlyFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(data.dir.path()).constData(), 0500), 0);
        }
        writable = d.place == Place::File;
        initial = data.bytes();
    }

    void TearDown() override
    {
        ::chmod(QFile::encodeName(data.dir.path()).constData(), 0700);
        pass::ForgetKey();
    }

    // Runs `action`, lets the events it queued run, and checks the file.
    void step(const char* what, const MayWrite& mayWrite, const std::function<void()>& action)
    {
        SCOPED_TRACE(what);
        const QByteArray before = data.bytes();
        QElapsedTimer clock;
        clock.start();
        // A file that may not be written makes an action that changes it say so.
        const std::vector<BoxSeen> boxes = answeringEveryBox(action);
        const qint64 ms = clock.elapsed();
        for (const BoxSeen& box : boxes) {
            if (box.text.contains(QStringLiteral("保存されませんでした"))) {
                EXPECT_FALSE(writable) << "a file that can be written was not saved";
                EXPECT_EQ(box.title, QStringLiteral("Palquin"));
            }
        }
        EXPECT_LT(ms, kStepBoundMs) << what << " took " << ms << " ms";
        if (GetParam().name == "tenMegabytes" || ms > 1000)
            std::printf("%s (%.1f MB), %s: %lld ms\n", GetParam().name.c_str(), before.size() / 1e6,
                        what, (long long)ms);

        const QByteArray after = data.bytes();
        if (!writable) {
            EXPECT_TRUE(after == initial) << "a file that may not be written changed";
            expectPlaceKept();
            return;
        }
        const QString lost = lostOutside(before, after, mayWrite);
        EXPECT_TRUE(lost.isEmpty()) << lost.toStdString();
    }

    void expectPlaceKept() const
    {
        const QFileInfo info(data.path());
        switch (GetParam().place) {
            case Place::Directory:
                EXPECT_TRUE(info.isDir());
                EXPECT_TRUE(QDir(data.path())
                                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot));
                break;
            case Place::DanglingLink:
                EXPECT_TRUE(info.isSymLink());
                EXPECT_FALSE(QFile::exists(data.dir.filePath("gone.ini")));
                break;
            default:
                break;
        }
        const QStringList names =
            QDir(data.dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(names, QStringList{"date.ini"}) << "nothing else is left in the folder";
    }

    // The settings window's lists still say what the file says.
    void expectMirror(const Jsettei& form) const
    {
        if (!writable)
            return;
        if (const auto n = settings::readGenreCount()) {
            EXPECT_EQ(control<ListBox>(&form, "LName")->listCount(), *n);
        }
        const int g = form.currentGenre();
        if (g < 1)
            return;
        if (const auto kazu = settings::readKazu(layout::genreSection(g))) {
            EXPECT_EQ(control<ListBox>(&form, "list")->listCount(), *kazu + 1) << "genre " << g;
        }
    }

    DataFolder data;
    bool writable = true;
    QByteArray initial;
};

}  // namespace

TEST_P(DamagedFile, MainWindow)
{
    const Damage& d = GetParam();
    auto form = std::make_unique<mainform>();
    step("start", kNothing, [&] {
        EXPECT_TRUE(form->Form_Load());
        form->show();
    });
    auto* LName = control<widgets::ListBox>(form, "LName");
    if (d.mainGenres) {
        EXPECT_EQ(LName->listCount(), *d.mainGenres);
    }
    const int genres = LName->listCount();

    step("genre click", kNothing, [&] {
        // Another genre first: the chosen one again does nothing.
        if (d.genre + 1 < genres)
            LName->select(d.genre + 1);
        LName->select(d.genre);
    });
    step("ShowSelectedEntry", kNothing, [&] {
        control<widgets::ListBox>(form, "list")->select(0);
        form->ShowSelectedEntry();
    });
    step("close",
         writes({{"settei", "left"},
                 {"settei", "top"},
                 {"settei", "Width"},
                 {"settei", "Height"},
                 {"settei", "temae"},
                 {"settei", "user"},
                 {"settei", "jidou"},
                 {"settei", "syoki"}}),
         [&] { EXPECT_TRUE(form->close()); });
    form.reset();

    // A close never hides a genre that the start listed.
    step("start again", kNothing, [&] {
        mainform again;
        EXPECT_TRUE(again.Form_Load());
        EXPECT_GE(control<widgets::ListBox>(&again, "LName")->listCount(), genres);
    });
}

// A count the settings window calls damaged stays as it is through the main
// window's close: turned into a count of 0, it would let a new genre be
// written over the first one.
TEST(DamagedGenreCount, OutlivesTheMainWindow)
{
    for (const char* count : {"-1", "-1e9", "x1", "40000", "1e9", "inf"}) {
        SCOPED_TRACE(count);
        DataFolder data;
        pass::ForgetKey();
        data.writeBytes(with("settei", "user", QString(count)));
        {
            mainform form;
            ASSERT_TRUE(form.Form_Load());
            form.close();
        }
        EXPECT_EQ(ini::ReadIni("settei", "user").toStdString(), count);

        Jsettei settings;
        settings.Form_Load();
        const QByteArray before = data.bytes();
        control<QLineEdit>(&settings, "Ttuika")->setText("新ジャンル");
        click(&settings, "CLtuika");
        EXPECT_TRUE(data.bytes() == before) << "a new genre was written over genre 1";
        pass::ForgetKey();
    }
}

TEST_P(DamagedFile, SettingsWindow)
{
    const Damage& d = GetParam();
    auto form = std::make_unique<Jsettei>();
    auto currentGenre = [&] { return layout::genreSection(form->currentGenre()); };
    auto settingsStep = [&](const char* what, const MayWrite& mayWrite,
                            const std::function<void()>& action) {
        step(what, mayWrite, action);
        expectMirror(*form);
    };

    settingsStep("start", kNothing, [&] {
        form->Form_Load();
        form->show();
    });
    if (d.genres) {
        EXPECT_EQ(control<ListBox>(form, "LName")->listCount(), *d.genres);
    }

    settingsStep("genre click", kNothing,
                 [&] { control<ListBox>(form, "LName")->select(d.genre); });
    if (d.entries) {
        EXPECT_EQ(control<ListBox>(form, "list")->listCount(), *d.entries);
    }
    settingsStep("entry click", kNothing, [&] { control<ListBox>(form, "list")->select(0); });
    settingsStep("add", writes({{currentGenre(), "*"}}), [&] {
        control<QLineEdit>(form, "Tuika_Name")->setText("追加");
        control<QLineEdit>(form, "Tuika_ID")->setText("new-id");
        control<SecretLineEdit>(form, "Tuika_Pass")->setText("新しいpass");
        click(form, "Ctuika");
    });
    settingsStep("delete", writes({{currentGenre(), "*"}}), [&] {
        control<ListBox>(form, "list")->select(0);
        clickAnswering(control<QPushButton>(form, "Csakujo"), Answer::Ok);
    });
    settingsStep("entry move", writes({{currentGenre(), "*"}, {"save", "*"}}), [&] {
        control<ListBox>(form, "list")->select(0);
        click(form, "Cdown");
    });

    const QString next = QString::number(control<ListBox>(form, "LName")->listCount() + 1);
    settingsStep("new genre",
                 writes({{"settei", "user"}, {"settei", "user" + next}, {"date" + next, "kazu"}}),
                 [&] {
                     control<QLineEdit>(form, "Ttuika")->setText("新ジャンル");
                     click(form, "CLtuika");
                 });

    settingsStep("genre click again", kNothing,
                 [&] { control<ListBox>(form, "LName")->select(d.genre); });
    const QString k = QString::number(form->currentGenre());
    const QString k1 = QString::number(form->currentGenre() + 1);
    settingsStep("genre move",
                 writes({{"settei", "user" + k},
                         {"settei", "user" + k1},
                         {"date" + k, "*"},
                         {"date" + k1, "*"},
                         {"save", "*"}}),
                 [&] { click(form, "CLdown"); });

    std::vector<std::pair<QString, QString>> renumbered = {{"settei", "user"}};
    const int listed = control<ListBox>(form, "LName")->listCount();
    for (int g = form->currentGenre(); g >= 1 && g < listed; ++g) {
        renumbered.emplace_back("settei", layout::genreNameKey(g));
        renumbered.emplace_back(layout::genreSection(g), "*");
    }
    settingsStep("genre delete", writes(renumbered),
                 [&] { clickAnswering(control<QPushButton>(form, "CLsakujo"), Answer::Ok); });

    settingsStep("close", writes({{currentGenre(), "*"}}), [&] { EXPECT_TRUE(form->close()); });
    form.reset();

    step("start again", kNothing, [&] {
        Jsettei again;
        again.Form_Load();
        expectMirror(again);
    });
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::ValuesIn(allCases()),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

// The check above would pass anything if it could not see a loss.
TEST(LostOutside, SeesEveryChangeOutsideTheKeysWritten)
{
    const QByteArray before = "; note\r\n[a]\r\nk=1\r\nj=2\r\n[a]\r\nk=dup\r\n[b]\r\nk=3\r\n";
    const MayWrite aK = writes({{"a", "k"}, {"a", "n"}});
    const QByteArray written =
        "; note\r\n[a]\r\nk=9\r\nj=2\r\nn=0\r\n[a]\r\nk=dup\r\n[b]\r\nk=3\r\n";
    EXPECT_EQ(lostOutside(before, written, aK).toStdString(), "");
    for (
        const QByteArray& after : {
            QByteArray(
                "; note\r\n[a]\r\nk=1\r\nj=5\r\n[a]\r\nk=dup\r\n[b]\r\nk=3\r\n"),  // another key
            QByteArray("[a]\r\nk=1\r\nj=2\r\n[a]\r\nk=dup\r\n[b]\r\nk=3\r\n"),  // a comment
            QByteArray(
                "; note\r\n[a]\r\nk=1\r\nj=2\r\n[a]\r\nk=9\r\n[b]\r\nk=3\r\n"),  // a duplicate
            QByteArray(
                "; note\r\n[a]\r\nk=1\r\nj=2\r\n[a]\r\nk=dup\r\n[b]\r\nk=3\r\nx=1\r\n"),  // a new key
            QByteArray(
                "; note\r\n[a]\r\nk=1\r\nj=2\r\n[a]\r\nk=dup\r\n[b]\r\nk=3"),  // a line break
        }) {
        EXPECT_NE(lostOutside(before, after, aK).toStdString(), "") << after.toStdString();
    }
}

// --- Another program replaces the file between two reads ---------------------

namespace {

enum class Replace {
    Rename,  // a new file renamed over it, as editors and this program do
    InPlace,  // the same bytes rewritten, same size, same inode
    InPlaceOldTimes,  // and its modification time set back
};

class ReplacedFile : public ::testing::TestWithParam<Replace> {
protected:
    void SetUp() override { pass::ForgetKey(); }
    void TearDown() override { pass::ForgetKey(); }

    // The other program's version: the first two genres' names changed
    // places and the first genre's entries renamed, at the same size.
    static QByteArray theirs(const QByteArray& ours)
    {
        QByteArray out = ours;
        out.replace(sj("user1=仕事"), sj("user1=@@"));
        out.replace(sj("user2=趣味"), sj("user2=仕事"));
        out.replace(sj("user1=@@"), sj("user1=趣味"));
        out.replace(sj("date0=メール"), sj("date0=ゲーム"));
        out.replace(sj("date2=会社"), sj("date2=学校"));
        return out;
    }

    void replaceWith(const QByteArray& bytes)
    {
        const QByteArray path = QFile::encodeName(data.path());
        struct stat old {};
        ASSERT_EQ(::stat(path.constData(), &old), 0);
        if (GetParam() == Replace::Rename) {
            const QString fresh = data.dir.filePath("fresh.ini");
            QFile file(fresh);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), path.constData()), 0);
            return;
        }
        QFile file(data.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        if (GetParam() == Replace::InPlaceOldTimes) {
            const timespec times[2] = {old.st_atim, old.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        }
    }

    DataFolder data;
};

}  // namespace

TEST_P(ReplacedFile, TheNextReadSeesTheNewFileAndWritesKeepIt)
{
    const QByteArray ours = base();
    const QByteArray other = theirs(ours);
    ASSERT_EQ(other.size(), ours.size());
    ASSERT_NE(other, ours);

    data.writeBytes(ours);
    {
        Jsettei form;
        form.Form_Load();
        form.show();
        ASSERT_EQ(items(control<ListBox>(&form, "list")), QStringList({"メール", "銀行", "会社"}));
        replaceWith(other);
        control<ListBox>(&form, "LName")->select(0);
        EXPECT_EQ(items(control<ListBox>(&form, "list")), QStringList({"ゲーム", "銀行", "学校"}));

        // The genre list still shows the file as it was: the add is refused
        // whole and the window shows the file as it is now.
        control<QLineEdit>(&form, "Tuika_Name")->setText("追加");
        control<QLineEdit>(&form, "Tuika_ID")->setText("id");
        control<SecretLineEdit>(&form, "Tuika_Pass")->setText("pw");
        click(&form, "Ctuika");
        ASSERT_TRUE(runUntil([] { return !shownNotices().isEmpty(); }));
        EXPECT_EQ(shownNotices(), QStringList(ini::saveFailureMessage(ini::kChangedOutside)));
        closeNotices();
        EXPECT_EQ(data.bytes(), other);
        EXPECT_EQ(items(control<ListBox>(&form, "LName")).mid(0, 2), QStringList({"趣味", "仕事"}));
        EXPECT_EQ(control<QLineEdit>(&form, "Tuika_Name")->text(), "追加");  // kept to try again

        click(&form, "Ctuika");
        ASSERT_TRUE(runUntil([&] { return data.bytes() != other; }));
        const QString lost = lostOutside(other, data.bytes(), writes({{"date1", "*"}}));
        EXPECT_TRUE(lost.isEmpty()) << lost.toStdString();
        EXPECT_EQ(ini::ReadIni("date1", "date3"), "追加");
        EXPECT_TRUE(shownNotices().isEmpty());
    }

    data.writeBytes(ours);
    mainform form;
    ASSERT_TRUE(form.Form_Load());
    auto* list = control<widgets::ListBox>(&form, "list");
    ASSERT_EQ(items(list), QStringList({"メール", "銀行", "会社"}));
    replaceWith(other);
    control<widgets::ListBox>(&form, "LName")->select(1);
    control<widgets::ListBox>(&form, "LName")->select(0);
    EXPECT_EQ(items(list), QStringList({"ゲーム", "銀行", "学校"}));
    const QByteArray beforeClose = data.bytes();
    form.close();
    const QString lost = lostOutside(beforeClose, data.bytes(), writes({{"settei", "*"}}));
    EXPECT_TRUE(lost.isEmpty()) << lost.toStdString();
    EXPECT_EQ(ini::ReadIni("settei", "user1"), "趣味");
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacedFile,
                         ::testing::Values(Replace::Rename, Replace::InPlace,
                                           Replace::InPlaceOldTimes),
                         [](const auto& caseInfo) {
                             switch (caseInfo.param) {
                                 case Replace::Rename:
                                     return std::string("Rename");
                                 case Replace::InPlace:
                                     return std::string("InPlace");
                                 case Replace::InPlaceOldTimes:
                                     return std::string("InPlaceOldTimes");
                             }
                             return std::string();
                         });
