// The writing actions of both windows, driven through their buttons on the
// offscreen platform, on data files of 10 genres of 100 entries, 20 of 100
// and 10 of 1,000, and at the lists' limits, 2 of 32,766 and 32,766 of 1
// (args: genres, entries):
//   DeleteFirstGenre  every genre behind it is renumbered
//   MoveGenreDown/Up  two whole genres pass through the holding slot
//   FirstGenreMove    the same, in a file without the holding section yet
//   EntryToTop        the last entry of genre 1 goes first, every entry moves
//   AddEntry          a new entry at the end of genre 1
//   MainWindowClose   the main window's settings, written as it closes
// Each beside its floor, Floor/<action>: what the action needs of the disk
// and no more, one read of the file as it was and one write, fsync and rename
// of the bytes the action leaves, with the folder synced after it. The floor
// is timed where the action was: after the same preparation, in the same
// folder, in every round. (On a virtual machine a write that finds no page
// freed just before it can take several times as long; a floor timed in a
// loop of its own would always find one.)
// Then what the lists cost at their limits, each beside the lists alone:
//   OpenSettings, OpenMain  a window's load and show on a file not parsed yet
//   SettingsGenreSwitch, MainGenreSwitch  the other genre chosen
// Floor/<figure>: one read of the file (for an opening) and the same lists
// filled with the same names, the names at hand already.

#include "data/pass.h"
#include "data/settings_table.h"
#include "mainwindow/mainform.h"
#include "profile/cp932.h"
#include "platform/fake/fake_platform.h"
#include "settings/Jsettei.h"
#include "support/controls.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/secret_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace {

using namespace palquin;
using testing::click;
using testing::control;

platform::FakePlatform& fake()
{
    static platform::FakePlatform instance;
    return instance;
}

QTemporaryDir& dataFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QByteArray dataPath()
{
    return QFile::encodeName(dataFolder().filePath(QStringLiteral("date.ini")));
}

// The file as the program stores it: the main window's settings, the genre
// names, then each genre's entries with a sealed Pass.
const QByteArray& dataBytes(int genres, int entries)
{
    static std::map<std::pair<int, int>, QByteArray> files;
    QByteArray& bytes = files[{genres, entries}];
    if (!bytes.isEmpty())
        return bytes;
    QStringList lines = {QStringLiteral("[settei]"), QStringLiteral("jidou=1"),
                         QStringLiteral("user=%1").arg(genres)};
    for (int g = 1; g <= genres; ++g)
        lines << QStringLiteral("user%1=ジャンル%1").arg(g);
    lines << QStringLiteral("syoki=0") << QStringLiteral("left=1500") << QStringLiteral("top=1500")
          << QStringLiteral("Width=4500") << QStringLiteral("Height=6000")
          << QStringLiteral("temae=0");
    for (int g = 1; g <= genres; ++g) {
        lines << QStringLiteral("[date%1]").arg(g) << QStringLiteral("kazu=%1").arg(entries - 1);
        for (int i = 0; i < entries; ++i) {
            const pass::Entry entry{QStringLiteral("ログイン先 %2-%1.example.co.jp").arg(i).arg(g),
                                    QStringLiteral("user%2.%1@mail.example.org").arg(i).arg(g)};
            std::optional<QString> sealed;  // the fake keyring answers within the call
            pass::ProtectPass(QStringLiteral("pw-%1-%2!x").arg(g).arg(i), entry,
                              [&sealed](const pass::Protected& p) { sealed = p.stored; });
            if (!sealed)
                std::abort();
            lines << QStringLiteral("date%1=").arg(i) + entry.name
                  << QStringLiteral("date%1U=").arg(i) + entry.id
                  << QStringLiteral("date%1P=%2").arg(i).arg(*sealed);
        }
    }
    bytes = profile::cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return bytes;
}

void syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

// Written, synced, renamed over `path`, the folder synced: the save itself.
void replaceSynced(const QByteArray& path, const QByteArray& bytes)
{
    const QByteArray temporary = path + ".next";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(temporary.constData(), path.constData()) != 0)
        std::abort();
    syncPath(path.left(path.lastIndexOf('/')), O_RDONLY | O_DIRECTORY);
}

QByteArray readWhole(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, got);
    ::close(fd);
    return bytes;
}

// A fresh copy of the file, old enough that the reader trusts its stamp, as
// a file the user has had for a while.
void freshDataFile(int genres, int entries)
{
    replaceSynced(dataPath(), dataBytes(genres, entries));
    ::usleep(60'000);
}

// The same with a comment line of its own at the end, so that the reader
// finds a text it has not parsed: the file as another program left it, or
// as the program's start meets it.
void unreadDataFile(int genres, int entries)
{
    static int round = 0;
    replaceSynced(dataPath(),
                  dataBytes(genres, entries) + "; " + QByteArray::number(++round) + "\r\n");
    ::usleep(60'000);
}

std::unique_ptr<settings::Jsettei> openSettings()
{
    auto form = std::make_unique<settings::Jsettei>();
    form->Form_Load();
    form->show();
    QCoreApplication::processEvents();
    if (!control<widgets::ListBox>(form, "LName")->select(0))
        std::abort();
    return form;
}

QElapsedTimer g_clock;

}  // namespace

// The confirmation box, answered OK at once (CMakeLists.txt links the
// settings window's calls here): the user's OK is where the action starts.
bool answeredOk(QWidget*, const QString&, const QString&, QMessageBox::Icon, QMessageBox::StandardButton) __asm__(
    "__wrap__ZN7palquin8settings11askOkCancelEP7QWidgetRK7QStringS5_N11QMessageBox4IconENS6_"
    "14StandardButtonE");
bool answeredOk(QWidget*, const QString&, const QString&, QMessageBox::Icon,
                QMessageBox::StandardButton)
{
    return true;
}

namespace {

// One read of the file as the action found it, and one synced replace of
// another file in the same folder with the bytes the action left.
qint64 floorOf(const QByteArray& after)
{
    const QByteArray path = QFile::encodeName(dataFolder().filePath(QStringLiteral("floor.ini")));
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(readWhole(dataPath()));
    replaceSynced(path, after);
    return clock.nsecsElapsed();
}

// Times `act` alone, from its click to its end; `prepare` and what follows
// run untimed. For the floor, the action runs untimed and the floor is timed
// after `prepare` has run again.
template <typename Prepare, typename Act, typename Check>
void timed(benchmark::State& state, bool floor, Prepare prepare, Act act, Check check)
{
    QByteArray after;
    for (auto _ : state) {
        prepare();
        const QByteArray before = readWhole(dataPath());
        g_clock.start();
        act();
        const qint64 took = g_clock.nsecsElapsed();
        if (!check())
            std::abort();
        after = readWhole(dataPath());
        if (after == before)
            std::abort();  // nothing was saved: nothing to time
        QCoreApplication::processEvents();
        if (floor) {
            prepare();
            state.SetIterationTime(floorOf(after) / 1e9);
        } else {
            state.SetIterationTime(took / 1e9);
        }
    }
    state.SetLabel(std::to_string(after.size() / 1024) + " KiB");
}

// `button` clicked in a settings window opened on a fresh file each round.
template <typename Check>
void onFreshFile(benchmark::State& state, bool floor, const char* button, Check check)
{
    const int genres = int(state.range(0)), entries = int(state.range(1));
    std::unique_ptr<settings::Jsettei> form;
    timed(
        state, floor,
        [&] {
            form.reset();
            freshDataFile(genres, entries);
            form = openSettings();
        },
        [&] { click(form, button); }, [&] { return check(form); });
}

void DeleteFirstGenre(benchmark::State& state, bool floor)
{
    const int genres = int(state.range(0));
    onFreshFile(state, floor, "CLsakujo", [genres](const auto& form) {
        return control<widgets::ListBox>(form, "LName")->listCount() == genres - 1;
    });
}

void MoveGenre(benchmark::State& state, bool floor, bool down)
{
    freshDataFile(int(state.range(0)), int(state.range(1)));
    auto form = openSettings();
    // The first move of a file also adds the holding section to it: that
    // one is FirstGenreMove. The moves timed here come after it.
    click(form, "CLdown");
    click(form, "CLup");
    timed(
        state, floor,
        [&] {
            // Where the move starts, untimed.
            if (control<widgets::ListBox>(form, "LName")->listIndex() == (down ? 1 : 0))
                click(form, down ? "CLup" : "CLdown");
        },
        [&] { click(form, down ? "CLdown" : "CLup"); },
        [&] { return control<widgets::ListBox>(form, "LName")->listIndex() == (down ? 1 : 0); });
}

// The first genre move of a file, which also adds the holding section.
void FirstGenreMove(benchmark::State& state, bool floor)
{
    onFreshFile(state, floor, "CLdown", [](const auto& form) {
        return control<widgets::ListBox>(form, "LName")->listIndex() == 1;
    });
}

void MoveGenreDown(benchmark::State& state, bool floor) { MoveGenre(state, floor, true); }
void MoveGenreUp(benchmark::State& state, bool floor) { MoveGenre(state, floor, false); }

void EntryToTop(benchmark::State& state, bool floor)
{
    const int entries = int(state.range(1));
    freshDataFile(int(state.range(0)), entries);
    auto form = openSettings();
    timed(
        state, floor,
        [&] {
            if (!control<widgets::ListBox>(form, "list")->select(entries - 1)
                || !form->entryChosen())
                std::abort();
        },
        [&] { click(form, "Callup"); },
        [&] { return control<widgets::ListBox>(form, "list")->listIndex() == 0; });
}

void AddEntry(benchmark::State& state, bool floor)
{
    const int genres = int(state.range(0)), entries = int(state.range(1));
    freshDataFile(genres, entries);
    auto form = openSettings();
    int added = 0;
    timed(
        state, floor,
        [&] {
            // A genre full to its limit takes no more: a fresh file then.
            if (control<widgets::ListBox>(form, "list")->listCount() >= layout::kMaxItems) {
                form.reset();
                freshDataFile(genres, entries);
                form = openSettings();
            }
            control<QLineEdit>(form, "Tuika_Name")
                ->setText(QStringLiteral("新しい項目 %1").arg(added));
            control<QLineEdit>(form, "Tuika_ID")
                ->setText(QStringLiteral("new%1@mail.example.org").arg(added));
            control<widgets::SecretLineEdit>(form, "Tuika_Pass")
                ->setText(QStringLiteral("pw-new-%1").arg(added++));
        },
        [&] { click(form, "Ctuika"); },
        [&] { return control<QLineEdit>(form, "Tuika_Name")->text().isEmpty(); });
}

// The names the lists show, as the floor of a list has them at hand.
QStringList genreNames(int genres)
{
    QStringList names;
    for (int g = 1; g <= genres; ++g)
        names << QStringLiteral("ジャンル%1").arg(g);
    return names;
}

QStringList entryNames(int genre, int entries)
{
    QStringList names;
    for (int i = 0; i < entries; ++i)
        names << QStringLiteral("ログイン先 %2-%1.example.co.jp").arg(i).arg(genre);
    return names;
}

// Times `act`, or for the floor `floorAct`, after `prepare`; what follows
// runs untimed. Nothing is written: these figures only show the file.
template <typename Prepare, typename Act, typename FloorAct>
void shown(benchmark::State& state, bool floor, Prepare prepare, Act act, FloorAct floorAct)
{
    for (auto _ : state) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        if (floor)
            floorAct();
        else
            act();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        QCoreApplication::processEvents();
    }
}

// A window's lists filled as its load fills them, from one read of the file.
template <typename Form>
void fillLikeLoad(const Form& form, const QStringList& genres, const QStringList& entries)
{
    benchmark::DoNotOptimize(readWhole(dataPath()));
    auto* names = control<widgets::ListBox>(form, "LName");
    names->addItemTexts(genres);
    names->setCursel(0);
    control<widgets::ListBox>(form, "list")->addItemTexts(entries);
    form->show();
}

void OpenSettings(benchmark::State& state, bool floor)
{
    const int genres = int(state.range(0)), entries = int(state.range(1));
    const QStringList genreList = genreNames(genres), entryList = entryNames(1, entries);
    std::unique_ptr<settings::Jsettei> form;
    shown(
        state, floor,
        [&] {
            form.reset();
            unreadDataFile(genres, entries);
            form = std::make_unique<settings::Jsettei>();
        },
        [&] {
            form->Form_Load();
            form->show();
        },
        [&] { fillLikeLoad(form, genreList, entryList); });
}

void OpenMain(benchmark::State& state, bool floor)
{
    const int genres = int(state.range(0)), entries = int(state.range(1));
    const QStringList genreList = genreNames(genres), entryList = entryNames(1, entries);
    std::unique_ptr<mainwindow::mainform> form;
    shown(
        state, floor,
        [&] {
            form.reset();
            unreadDataFile(genres, entries);
            form = std::make_unique<mainwindow::mainform>();
        },
        [&] {
            if (!form->Form_Load())
                std::abort();
            form->show();
        },
        [&] { fillLikeLoad(form, genreList, entryList); });
}

// Genre 1 and 2 chosen in turn in `form`'s genre list; the floor fills the
// entry list with the same names.
template <typename Form>
void switchGenres(benchmark::State& state, bool floor, const Form& form)
{
    const int entries = int(state.range(1));
    const QStringList names[2] = {entryNames(1, entries), entryNames(2, entries)};
    auto* genres = control<widgets::ListBox>(form, "LName");
    auto* list = control<widgets::ListBox>(form, "list");
    int next = 1;
    shown(
        state, floor, [] {},
        [&] {
            if (!genres->select(next))
                std::abort();
            next = 1 - next;
        },
        [&] {
            list->clearItems();
            list->addItemTexts(names[next]);
            genres->setCursel(next);
            next = 1 - next;
        });
}

void SettingsGenreSwitch(benchmark::State& state, bool floor)
{
    freshDataFile(int(state.range(0)), int(state.range(1)));
    switchGenres(state, floor, openSettings());
}

void MainGenreSwitch(benchmark::State& state, bool floor)
{
    freshDataFile(int(state.range(0)), int(state.range(1)));
    auto form = std::make_unique<mainwindow::mainform>();
    if (!form->Form_Load())
        std::abort();
    form->show();
    switchGenres(state, floor, form);
    form->close();
}

void MainWindowClose(benchmark::State& state, bool floor)
{
    freshDataFile(int(state.range(0)), int(state.range(1)));
    std::unique_ptr<mainwindow::mainform> form;
    timed(
        state, floor,
        [&] {
            form = std::make_unique<mainwindow::mainform>();
            if (!form->Form_Load())
                std::abort();
            form->show();
            auto* temae = control<widgets::CheckBox>(form, "temae");
            temae->setValue(temae->value() ? 0 : 1);  // a setting to save
            QCoreApplication::processEvents();
        },
        [&] { form->close(); }, [] { return true; });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fake().folder = dataFolder().path();
    platform::setCurrent(&fake().services());

    using Sizes = std::vector<std::pair<int, int>>;
    const Sizes all = {{10, 100}, {20, 100}, {10, 1000}, {2, 32766}, {32766, 1}};
    // An entry move needs two entries in the genre.
    const Sizes twoEntries(all.begin(), all.end() - 1);
    const Sizes limits(all.end() - 2, all.end());
    const Sizes longGenres = {{2, 32766}};
    using Figure = void (*)(benchmark::State&, bool);
    const std::tuple<const char*, Figure, const Sizes&> figures[] = {
        {"DeleteFirstGenre", DeleteFirstGenre, all},
        {"MoveGenreDown", MoveGenreDown, all},
        {"MoveGenreUp", MoveGenreUp, all},
        {"FirstGenreMove", FirstGenreMove, all},
        {"EntryToTop", EntryToTop, twoEntries},
        {"AddEntry", AddEntry, all},
        {"MainWindowClose", MainWindowClose, all},
        {"OpenSettings", OpenSettings, limits},
        {"OpenMain", OpenMain, limits},
        {"SettingsGenreSwitch", SettingsGenreSwitch, longGenres},
        {"MainGenreSwitch", MainGenreSwitch, longGenres}};
    for (const auto& [name, run, sizes] : figures) {
        for (const bool floor : {false, true}) {
            auto* b = benchmark::RegisterBenchmark(
                (floor ? std::string("Floor/") + name : std::string(name)).c_str(), run, floor);
            b->UseManualTime()->Unit(benchmark::kMillisecond)->ArgNames({"genres", "entries"});
            for (const auto& [genres, entries] : sizes)
                b->Args({genres, entries});
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setCurrent(nullptr);
    return 0;
}
