// The heaviest edits of the settings window on a data file of 20 genres of
// 100 entries each, driven through its buttons on the offscreen platform:
//   DeleteFirstGenre  every genre behind it is renumbered, key by key
//   MoveGenreDown/Up  two whole genres pass through the holding slot
//   EntryToTop        the last entry goes first, every entry moves one down
// Each beside its floor, Floor/<edit>: as many write+rename of a file of the
// same bytes as the edit makes WriteIni calls. The calls are counted by
// wrapping WriteIni at link time (see CMakeLists.txt), so the window's code is
// the program's own. The once-per-edit sync that follows in the event loop is
// outside both.

#include "data/pass.h"
#include "platform/cp932.h"
#include "platform/fake/fake_platform.h"
#include "platform/profile.h"
#include "settings/Jsettei.h"
#include "widgets/listbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

// The link sends the settings window's calls of
// palquin::ini::WriteIni(QString const&, QString const&, QString const&) here
// (--wrap); the asm names are the linker's for the wrapped and the real one.
namespace {
long g_writeIniCalls = 0;
}
int realWriteIni(const QString& section, const QString& key, const QString& value)
    __asm__("__real__ZN7palquin3ini8WriteIniERK7QStringS3_S3_");
int countedWriteIni(const QString& section, const QString& key, const QString& value)
    __asm__("__wrap__ZN7palquin3ini8WriteIniERK7QStringS3_S3_");
int countedWriteIni(const QString& section, const QString& key, const QString& value)
{
    ++g_writeIniCalls;
    return realWriteIni(section, key, value);
}

namespace {

using namespace palquin;

constexpr int kGenres = 20;
constexpr int kEntries = 100;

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
const QByteArray& dataBytes()
{
    static const QByteArray bytes = [] {
        QStringList lines = {QStringLiteral("[settei]"), QStringLiteral("jidou=1"),
                             QStringLiteral("user=%1").arg(kGenres)};
        for (int g = 1; g <= kGenres; ++g)
            lines << QStringLiteral("user%1=ジャンル%1").arg(g);
        lines << QStringLiteral("syoki=0") << QStringLiteral("left=1500")
              << QStringLiteral("top=1500") << QStringLiteral("Width=4500")
              << QStringLiteral("Height=6000") << QStringLiteral("temae=0");
        for (int g = 1; g <= kGenres; ++g) {
            lines << QStringLiteral("[date%1]").arg(g)
                  << QStringLiteral("kazu=%1").arg(kEntries - 1);
            for (int i = 0; i < kEntries; ++i) {
                const QString typed = QStringLiteral("pw-%1-%2!x").arg(g).arg(i);
                std::optional<QString> sealed;  // the fake keyring answers within the call
                pass::ProtectPass(typed, [&sealed](const pass::Protected& p) { sealed = p.stored; });
                if (!sealed)
                    std::abort();
                lines << QStringLiteral("date%1=ログイン先 %2-%1.example.co.jp").arg(i).arg(g)
                      << QStringLiteral("date%1U=user%2.%1@mail.example.org").arg(i).arg(g)
                      << QStringLiteral("date%1P=%2").arg(i).arg(*sealed);
            }
        }
        return platform::cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }();
    return bytes;
}

void writeAndRename(const QByteArray& path, const QByteArray& bytes)
{
    const QByteArray temporary = path + ".next";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);
    if (::rename(temporary.constData(), path.constData()) != 0)
        std::abort();
}

// A fresh copy of the file, old enough that the reader trusts its stamp, as
// a file the user has had for a while.
void freshDataFile()
{
    writeAndRename(dataPath(), dataBytes());
    ::usleep(60'000);
}

// Runs the timers and posted events the last edit left (the sync among them).
void settle()
{
    QCoreApplication::processEvents();
    platform::profile::flushPendingWrites();
}

std::unique_ptr<settings::Jsettei> openWindow()
{
    auto form = std::make_unique<settings::Jsettei>();
    form->Form_Load();
    form->show();
    settle();
    return form;
}

// Clicks the button and answers OK to the box it opens.
void clickConfirming(QAbstractButton* button)
{
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    button->click();
}

// Each edit's count of WriteIni calls, from one run of each before the
// benchmarks.
std::map<std::string, long>& writeCounts()
{
    static std::map<std::string, long> counts;
    return counts;
}

struct Timed {
    benchmark::State& state;
    long calls = 0;
    template <typename F>
    void operator()(F&& edit)
    {
        const long before = g_writeIniCalls;
        state.ResumeTiming();
        edit();
        state.PauseTiming();
        calls = g_writeIniCalls - before;
    }
};

void report(benchmark::State& state, long calls)
{
    state.counters["WriteIni"] = double(calls);
    state.SetLabel(std::to_string(dataBytes().size() / 1024) + " KiB");
}

void DeleteFirstGenre(benchmark::State& state)
{
    Timed timed{state};
    for (auto _ : state) {
        state.PauseTiming();
        freshDataFile();
        auto form = openWindow();
        if (!form->LName()->select(0))
            std::abort();
        timed([&] { clickConfirming(form->CLsakujo()); });
        if (form->LName()->listCount() != kGenres - 1)
            std::abort();
        settle();
        form.reset();
        state.ResumeTiming();
    }
    report(state, timed.calls);
}

void MoveGenre(benchmark::State& state, bool down)
{
    freshDataFile();
    auto form = openWindow();
    form->LName()->select(0);
    Timed timed{state};
    for (auto _ : state) {
        state.PauseTiming();
        if (down) {
            timed([&] { form->CLdown()->click(); });
            if (form->LName()->listIndex() != 1)
                std::abort();
            settle();
            form->CLup()->click();  // back, for the next round
        } else {
            form->CLdown()->click();
            settle();
            timed([&] { form->CLup()->click(); });
            if (form->LName()->listIndex() != 0)
                std::abort();
        }
        settle();
        state.ResumeTiming();
    }
    report(state, timed.calls);
}

void MoveGenreDown(benchmark::State& state) { MoveGenre(state, true); }
void MoveGenreUp(benchmark::State& state) { MoveGenre(state, false); }

void EntryToTop(benchmark::State& state)
{
    freshDataFile();
    auto form = openWindow();
    form->LName()->select(0);
    Timed timed{state};
    for (auto _ : state) {
        state.PauseTiming();
        if (!form->list()->select(kEntries - 1) || !form->entryChosen())
            std::abort();
        timed([&] { form->Callup()->click(); });
        if (form->list()->listIndex() != 0)
            std::abort();
        settle();
        state.ResumeTiming();
    }
    report(state, timed.calls);
}

void sync(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0)
        ::fsync(fd), ::close(fd);
}

// As many write+rename of the file's bytes as the edit makes WriteIni calls.
// Between rounds, untimed, the file and its folder are synced, as the edits'
// rounds end with the program's sync: each round starts from a clean disk.
void Floor(benchmark::State& state, const std::string& edit)
{
    static QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("date.ini")));
    writeAndRename(path, dataBytes());
    const long calls = writeCounts().at(edit);
    for (auto _ : state) {
        for (long i = 0; i < calls; ++i)
            writeAndRename(path, dataBytes());
        state.PauseTiming();
        sync(path, O_RDONLY);
        sync(QFile::encodeName(folder.path()), O_RDONLY | O_DIRECTORY);
        state.ResumeTiming();
    }
    report(state, calls);
}

// Finds each edit's WriteIni count by running it once (also a warm-up).
void countWrites()
{
    const auto once = [](const char* name, auto run) {
        const long before = g_writeIniCalls;
        run();
        writeCounts()[name] = g_writeIniCalls - before;
        settle();
    };
    freshDataFile();
    {
        auto form = openWindow();
        form->LName()->select(0);
        once("DeleteFirstGenre", [&] { clickConfirming(form->CLsakujo()); });
    }
    freshDataFile();
    auto form = openWindow();
    form->LName()->select(0);
    once("MoveGenreDown", [&] { form->CLdown()->click(); });
    once("MoveGenreUp", [&] { form->CLup()->click(); });
    form->list()->select(kEntries - 1);
    once("EntryToTop", [&] { form->Callup()->click(); });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fake().folder = dataFolder().path();
    platform::setCurrent(&fake());
    dataBytes();  // seals the Passes with the fake keyring's key, once
    countWrites();

    const auto time = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    };
    time(benchmark::RegisterBenchmark("DeleteFirstGenre", DeleteFirstGenre));
    time(benchmark::RegisterBenchmark("Floor/DeleteFirstGenre", Floor,
                                      std::string("DeleteFirstGenre")));
    time(benchmark::RegisterBenchmark("MoveGenreDown", MoveGenreDown));
    time(benchmark::RegisterBenchmark("Floor/MoveGenreDown", Floor, std::string("MoveGenreDown")));
    time(benchmark::RegisterBenchmark("MoveGenreUp", MoveGenreUp));
    time(benchmark::RegisterBenchmark("Floor/MoveGenreUp", Floor, std::string("MoveGenreUp")));
    time(benchmark::RegisterBenchmark("EntryToTop", EntryToTop));
    time(benchmark::RegisterBenchmark("Floor/EntryToTop", Floor, std::string("EntryToTop")));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setCurrent(nullptr);
    return 0;
}
