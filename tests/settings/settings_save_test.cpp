// Every writing action of both windows as one save: the bytes it leaves are
// those of its writes made one by one, on well-formed and damaged files; a
// save that fails at any step leaves the file as it was, the window showing
// it again with the typed text kept, and one box saying so.

#include "settings/settings_support.h"

#include "data/ini.h"
#include "data/layout.h"
#include "mainwindow/mainform.h"
#include "profile/cp932.h"
#include "profile/profile.h"
#include "profile/replace_file.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <utility>

// The link sends the data layer's calls of the batch functions here
// (CMakeLists.txt, --wrap): with g_oneByOne set, every write replaces the file
// at once and every copy goes key by key, as before actions were saved whole.
namespace {
bool g_oneByOne = false;
// Set, the next single-key write is made with a value the file cannot hold,
// and copies go key by key so that they meet it too.
bool g_refuseAWrite = false;
}  // namespace
void realBeginBatch(const QString& path) __asm__(
    "__real__ZN7palquin7profile10beginBatchERK7QString");
int realEndBatch() __asm__("__real__ZN7palquin7profile8endBatchEv");
palquin::profile::CopyPlace
realCopyValues(const QString&, const QList<palquin::profile::ValueCopy>&, palquin::profile::CopyPlace) __asm__(
    "__real__ZN7palquin7profile10copyValuesERK7QStringRK5QListINS0_9ValueCopyEENS0_9CopyPlaceE");
void wrapBeginBatch(const QString& path) __asm__(
    "__wrap__ZN7palquin7profile10beginBatchERK7QString");
int wrapEndBatch() __asm__("__wrap__ZN7palquin7profile8endBatchEv");
palquin::profile::CopyPlace
wrapCopyValues(const QString&, const QList<palquin::profile::ValueCopy>&, palquin::profile::CopyPlace) __asm__(
    "__wrap__ZN7palquin7profile10copyValuesERK7QStringRK5QListINS0_9ValueCopyEENS0_9CopyPlaceE");
bool realWriteString(const QString&, QByteArrayView, QByteArrayView, QByteArrayView) __asm__(
    "__real__ZN7palquin7profile11writeStringERK7QString14QByteArrayViewS4_S4_");
bool wrapWriteString(const QString&, QByteArrayView, QByteArrayView, QByteArrayView) __asm__(
    "__wrap__ZN7palquin7profile11writeStringERK7QString14QByteArrayViewS4_S4_");
bool wrapWriteString(const QString& path, QByteArrayView section, QByteArrayView key,
                     QByteArrayView value)
{
    if (std::exchange(g_refuseAWrite, false))
        return realWriteString(path, section, key, "a value\nof two lines");
    return realWriteString(path, section, key, value);
}
void wrapBeginBatch(const QString& path)
{
    if (!g_oneByOne)
        realBeginBatch(path);
}
int wrapEndBatch() { return g_oneByOne ? 0 : realEndBatch(); }
palquin::profile::CopyPlace wrapCopyValues(const QString& path,
                                           const QList<palquin::profile::ValueCopy>& copies,
                                           palquin::profile::CopyPlace first)
{
    return g_oneByOne || g_refuseAWrite ? first : realCopyValues(path, copies, first);
}

namespace palquin::testing {
namespace {

using settings::Jsettei;

QStringList genreFile()
{
    QStringList lines = {"[settei]",   "jidou=0",    "user=3",      "user1=仕事",
                         "user2=趣味", "user3=空",   "syoki=0",     "left=1500",
                         "top=1500",   "Width=4500", "Height=6000", "temae=0"};
    lines << genreLines(1,
                        {{"銀行", "taro", "p0"},
                         {"メール", "t@example.jp", "p1"},
                         {"'引用'", " blank ", "p2"},
                         {"店", "shop", "p3"}});
    lines << genreLines(2, {{"a", "ia", "pa"}, {"b", "ib", "pb"}});
    lines << "[date3]"
          << "kazu=-1";
    return lines;
}

std::vector<std::pair<std::string, QByteArray>> files()
{
    std::vector<std::pair<std::string, QByteArray>> out = {
        {"genres", DataFolder::encode(genreFile())}};
    const QDir damaged(QStringLiteral(PALQUIN_FIXTURES "/damaged"));
    for (const QString& name : damaged.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        QFile file(damaged.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        out.push_back({name.toStdString(), file.readAll()});
    }
    return out;
}

struct UserAction {
    const char* name;
    int genre;  // position chosen in the genre list
    int entry;  // position chosen in the entry list, -1 for none
    std::function<void(Jsettei&)> run;
};

void typeEntry(Jsettei& form)
{
    control<QLineEdit>(&form, "Tuika_Name")->setText("新規");
    control<QLineEdit>(&form, "Tuika_ID")->setText("new-id");
    control<SecretLineEdit>(&form, "Tuika_Pass")->setText("新しいpass");
}

const std::vector<UserAction>& actions()
{
    static const std::vector<UserAction> all = {
        {"add", 0, -1, [](Jsettei& f) { typeEntry(f), click(&f, "Ctuika"); }},
        {"change", 0, 1, [](Jsettei& f) { typeEntry(f), click(&f, "Chenkou"); }},
        {"delete first entry", 0, 0, [](Jsettei& f) { click(&f, "Csakujo"); }},
        {"delete last entry", 0, 3, [](Jsettei& f) { click(&f, "Csakujo"); }},
        {"clear", 1, -1, [](Jsettei& f) { click(&f, "Csclear"); }},
        {"entry up", 0, 2, [](Jsettei& f) { click(&f, "Cup"); }},
        {"entry down", 0, 0, [](Jsettei& f) { click(&f, "Cdown"); }},
        {"entry to the top", 0, 3, [](Jsettei& f) { click(&f, "Callup"); }},
        {"entry to the bottom", 0, 0, [](Jsettei& f) { click(&f, "Calldown"); }},
        {"new genre", 0, -1,
         [](Jsettei& f) { control<QLineEdit>(&f, "Ttuika")->setText("新"), click(&f, "CLtuika"); }},
        {"rename genre", 1, -1,
         [](Jsettei& f) {
             control<QLineEdit>(&f, "Ttuika")->setText("改名"), click(&f, "CNamehenkou");
         }},
        {"delete first genre", 0, -1, [](Jsettei& f) { click(&f, "CLsakujo"); }},
        {"delete last genre", 2, -1, [](Jsettei& f) { click(&f, "CLsakujo"); }},
        {"genre up", 1, -1, [](Jsettei& f) { click(&f, "CLup"); }},
        {"genre down", 0, -1, [](Jsettei& f) { click(&f, "CLdown"); }},
        {"close", 0, 1, [](Jsettei& f) { f.close(); }},
    };
    return all;
}

// The file with each Pass sealed afresh by the action (its text differs run
// by run) written as "SEALED".
QByteArray withoutFreshSeals(const QByteArray& bytes, const QByteArray& before)
{
    static const QRegularExpression sealed(QRegularExpression::escape(pass::kMark)
                                           + QStringLiteral("[A-Za-z0-9_-]+"));
    QString text = QString::fromLatin1(bytes);
    const QString old = QString::fromLatin1(before);
    for (const auto& match : sealed.globalMatch(text)) {
        if (!old.contains(match.captured()))
            text.replace(match.captured(), QStringLiteral("SEALED"));
    }
    return text.toLatin1();
}

class SaveTest : public SettingsTest {
protected:
    // Runs the action on a window opened on `bytes`; the boxes it showed.
    std::vector<BoxSeen> runAction(const QByteArray& bytes, const UserAction& action)
    {
        data.writeBytes(bytes);
        form = std::make_unique<Jsettei>();
        form->Form_Load();
        form->show();
        control<ListBox>(form, "LName")->select(action.genre);
        if (action.entry >= 0)
            control<ListBox>(form, "list")->select(action.entry);
        return answeringEveryBox([&] { action.run(*form); });
    }
};

TEST_F(SaveTest, EveryActionLeavesTheBytesOfItsWritesOneByOne)
{
    for (const auto& [file, bytes] : files()) {
        for (const UserAction& action : actions()) {
            SCOPED_TRACE(file + ", " + action.name);
            g_oneByOne = true;
            runAction(bytes, action);
            const QByteArray oneByOne = withoutFreshSeals(data.bytes(), bytes);
            g_oneByOne = false;
            runAction(bytes, action);
            const QByteArray saved = withoutFreshSeals(data.bytes(), bytes);
            ASSERT_EQ(profile::cp932::decode(saved).toStdString(),
                      profile::cp932::decode(oneByOne).toStdString());
            ASSERT_TRUE(saved == oneByOne);
        }
    }
}

TEST_F(SaveTest, TheMainWindowsCloseLeavesTheBytesOfItsWritesOneByOne)
{
    for (const auto& [file, bytes] : files()) {
        SCOPED_TRACE(file);
        QByteArray results[2];
        for (const bool oneByOne : {true, false}) {
            g_oneByOne = oneByOne;
            data.writeBytes(bytes);
            mainwindow::mainform window;
            ASSERT_TRUE(window.Form_Load());
            window.show();
            auto* temae = control<widgets::CheckBox>(&window, "temae");
            temae->setValue(temae->value() ? 0 : 1);  // something to write
            answeringEveryBox([&] { window.close(); });
            results[oneByOne] = data.bytes();
        }
        g_oneByOne = false;
        EXPECT_TRUE(results[0] == results[1]);
        EXPECT_TRUE(results[0] != bytes);
    }
}

// --- Failures --------------------------------------------------------------

int g_failuresLeft = 0;
bool failNow() { return g_failuresLeft > 0 && g_failuresLeft-- > 0; }

struct Fault {
    const char* step;
    QString reason;
    void (*inject)();
};

const Fault kFaults[] = {
    {"write",
     QStringLiteral("ディスクがいっぱいです。空きを作ってから、もう一度操作してください。"),
     [] {
         profile::replaceSteps().write = [](int fd, const iovec* chunks, int count) -> ssize_t {
             if (!failNow())
                 return ::writev(fd, chunks, count);
             errno = ENOSPC;
             return -1;
         };
     }},
    {"file sync",
     QStringLiteral(
         "ディスクがエラーを報告しました。ディスクを確かめてから、もう一度操作してください。"),
     [] {
         profile::replaceSteps().syncFile = [](int fd) {
             return failNow() ? (errno = EIO, -1) : ::fsync(fd);
         };
     }},
    {"rename",
     QStringLiteral(
         "ディスクがエラーを報告しました。ディスクを確かめてから、もう一度操作してください。"),
     [] {
         profile::replaceSteps().rename = [](const char* from, const char* to) {
             return failNow() ? (errno = EIO, -1) : ::rename(from, to);
         };
     }},
    {"folder sync",
     QStringLiteral(
         "ディスクがエラーを報告しました。ディスクを確かめてから、もう一度操作してください。"),
     [] {
         profile::replaceSteps().syncFolder = [](int fd) {
             return failNow() ? (errno = EIO, -1) : ::fsync(fd);
         };
     }},
    {"a refused write",
     QStringLiteral(
         "改行など、date.ini に書けない文字を含む値があります。その文字を取り除いてから、もう一度操作してください。"),
     [] { g_refuseAWrite = true; }},
};

// What a window freshly opened on the file shows, with the same choices.
struct Shown {
    QStringList genres, entries;
    int genre = 0, entry = -1;
    friend bool operator==(const Shown& a, const Shown& b)
    {
        return a.genres == b.genres && a.entries == b.entries && a.genre == b.genre
            && a.entry == b.entry;
    }
};

Shown shownBy(const Jsettei& form)
{
    const ListBox* list = control<ListBox>(&form, "list");
    return {items(control<ListBox>(&form, "LName")), items(list), form.currentGenre(),
            form.entryChosen() ? list->listIndex() : -1};
}

void expectToldOnce(const std::vector<BoxSeen>& boxes, const QString& reason)
{
    std::vector<BoxSeen> told;
    for (const BoxSeen& box : boxes) {
        if (box.text.contains(QStringLiteral("保存されませんでした")))
            told.push_back(box);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Palquin"));
    EXPECT_EQ(told[0].text, QStringLiteral("変更は保存されませんでした。\n") + reason);
}

TEST_F(SaveTest, AFailedSaveChangesNothingShowsTheFileAndSaysWhy)
{
    const QByteArray bytes = DataFolder::encode(genreFile());
    const profile::ReplaceSteps real = profile::replaceSteps();
    for (const Fault& fault : kFaults) {
        for (const UserAction& action : actions()) {
            SCOPED_TRACE(std::string(fault.step) + ", " + action.name);
            // How the window shows the file when nothing is done, and
            // whether the action has anything to save.
            runAction(bytes, {"nothing", action.genre, action.entry, [](Jsettei&) {}});
            const Shown before = shownBy(*form);
            runAction(bytes, action);
            const bool writes = data.bytes() != bytes;

            fault.inject();
            g_failuresLeft = 1;
            QStringList typed;
            const std::vector<BoxSeen> boxes = runAction(
                bytes, {action.name, action.genre, action.entry, [&](Jsettei& f) {
                            action.run(f);
                            typed = textsOf(&f, {"Ttuika", "Tuika_Name", "Tuika_ID", "Tuika_Pass"});
                        }});
            profile::replaceSteps() = real;
            g_refuseAWrite = false;
            EXPECT_TRUE(data.bytes() == bytes) << "the file changed";
            if (!writes) {
                // A quiet end stays quiet.
                for (const BoxSeen& box : boxes)
                    EXPECT_FALSE(box.text.contains(QStringLiteral("保存されませんでした")));
                continue;
            }
            expectToldOnce(boxes, fault.reason);
            if (std::string(action.name) == "close")
                continue;
            EXPECT_TRUE(shownBy(*form) == before) << "the window does not show the file";
            // What was typed for the action is still there to try again.
            if (action.name == std::string("add") || action.name == std::string("change")) {
                EXPECT_EQ(typed, (QStringList{"", "新規", "new-id", "新しいpass"}));
            } else if (action.name == std::string("new genre")) {
                EXPECT_EQ(typed.value(0), "新");
            } else if (action.name == std::string("rename genre")) {
                EXPECT_EQ(typed.value(0), "改名");
            }
        }
    }
}

// Another program changes date.ini while the window is open, by a rename
// over it or in place: every action then saves nothing, says so, and shows
// the file as it now is; the other program's genre and entries stay.
TEST_F(SaveTest, AnOutsideChangeIsKeptAndTheActionRefused)
{
    const QByteArray bytes = DataFolder::encode(genreFile());
    QStringList changed = genreFile();
    changed[changed.indexOf("user=3")] = "user=4";
    changed.insert(changed.indexOf("user3=空") + 1, "user4=外");
    changed[changed.indexOf("date1=メール")] = "date1=外のメール";
    changed << genreLines(4, {{"外", "out-id", "out-pass"}});
    const QByteArray theirs = DataFolder::encode(changed);
    const QString told = ini::saveFailureMessage(ini::kChangedOutside);

    for (const bool inPlace : {false, true}) {
        for (const UserAction& action : actions()) {
            SCOPED_TRACE(std::string(inPlace ? "in place, " : "renamed over, ") + action.name);
            runAction(theirs, {"nothing", action.genre, action.entry, [](Jsettei&) {}});
            const Shown now = shownBy(*form);

            data.writeBytes(bytes);
            form = std::make_unique<Jsettei>();
            form->Form_Load();
            form->show();
            control<ListBox>(form, "LName")->select(action.genre);
            if (action.entry >= 0)
                control<ListBox>(form, "list")->select(action.entry);
            if (inPlace) {
                data.writeBytes(theirs);
            } else {
                const QString fresh = data.dir.filePath("fresh.ini");
                QFile file(fresh);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(theirs);
                file.close();
                ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                                   QFile::encodeName(data.path()).constData()),
                          0);
            }
            const std::vector<BoxSeen> boxes = answeringEveryBox([&] { action.run(*form); });
            EXPECT_TRUE(data.bytes() == theirs) << "the other program's change was lost";
            int toldChanged = 0;
            for (const BoxSeen& box : boxes)
                toldChanged += box.text == told;
            if (std::string(action.name) == "close") {
                EXPECT_EQ(toldChanged, 0);  // nothing of the window's own was left to save
                continue;
            }
            EXPECT_EQ(toldChanged, 1);
            EXPECT_TRUE(shownBy(*form) == now) << "the window does not show the file as it is";
        }
    }
}

TEST_F(SaveTest, TheMainWindowsFailedCloseIsToldAndChangesNothing)
{
    const QByteArray bytes = DataFolder::encode(genreFile());
    const profile::ReplaceSteps real = profile::replaceSteps();
    kFaults[2].inject();
    g_failuresLeft = 1;
    data.writeBytes(bytes);
    std::vector<BoxSeen> boxes;
    {
        mainwindow::mainform window;
        ASSERT_TRUE(window.Form_Load());
        window.show();
        auto* temae = control<widgets::CheckBox>(&window, "temae");
        temae->setValue(temae->value() ? 0 : 1);
        // No tick of the window's timers may run under the box.
        bool timersUnderTheBox = false;
        QTimer watching;
        QObject::connect(&watching, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                for (const char* name : {"Timer", "Timer1"})
                    timersUnderTheBox |= window.findChild<QTimer*>(name)->isActive();
            }
        });
        watching.start(0);
        boxes = answeringEveryBox([&] { window.close(); });
        EXPECT_FALSE(timersUnderTheBox);
    }
    profile::replaceSteps() = real;
    EXPECT_TRUE(data.bytes() == bytes);
    expectToldOnce(boxes, kFaults[2].reason);
}

// A real full file system: a small tmpfs, filled up.
TEST_F(SaveTest, AFullDiskIsToldAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir mountPoint;
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    data->folder = mountPoint.path();
    const QByteArray bytes = DataFolder::encode(genreFile());
    {
        QFile file(mountPoint.filePath("date.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    form = std::make_unique<Jsettei>();
    form->Form_Load();
    form->show();
    control<ListBox>(form, "LName")->select(0);
    {
        const int fd = ::open((where + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }
    typeEntry(*form);
    const std::vector<BoxSeen> boxes = answeringEveryBox([&] { click(form, "Ctuika"); });
    QFile file(mountPoint.filePath("date.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes);
    expectToldOnce(
        boxes,
        QStringLiteral("ディスクがいっぱいです。空きを作ってから、もう一度操作してください。"));
    EXPECT_EQ(control<QLineEdit>(form, "Tuika_Name")->text(), "新規");
    form.reset();
    ::umount2(where.constData(), MNT_DETACH);
}

}  // namespace
}  // namespace palquin::testing
