// The settings window killed with SIGKILL at random moments of its longest
// operations, on 20 genres of 100 entries. Each run is a child process with
// the real window on the offscreen platform and the fake platform, forked
// once the key is held, so the child opens and moves the same sealed Passes.
// After every kill the file is byte for byte the file from before the
// operation or the file its whole run leaves, and the next start of the
// program removes the temporary file a kill may leave.

#include "settings/settings_support.h"
#include "support/await.h"
#include "support/child.h"

#include "data/ini.h"
#include "data/pass.h"
#include "platform/fake/fake_platform.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using palquin::settings::Jsettei;
using namespace palquin;
using namespace palquin::testing;

namespace {

constexpr int kGenres = 20;
constexpr int kEntries = 100;
// Kills per operation; three operations.
constexpr int kKillsEach = 110;
// The genre pair of the move: genre 10 moves down over genre 11.
constexpr int kMoved = 10;

QByteArray makeFixture()
{
    QStringList lines = {"[settei]", "jidou=0", QStringLiteral("user=%1").arg(kGenres)};
    for (int g = 1; g <= kGenres; ++g)
        lines << QStringLiteral("user%1=ジャンル%1").arg(g);
    lines << "syoki=0"
          << "left=1500"
          << "top=1500"
          << "Width=4500"
          << "Height=6000"
          << "temae=0";
    for (int g = 1; g <= kGenres; ++g) {
        std::vector<StoredEntry> entries;
        for (int i = 0; i < kEntries; ++i) {
            const palquin::pass::Entry entry{QStringLiteral("g%1 項目%2").arg(g).arg(i),
                                             QStringLiteral("id%1-%2").arg(g).arg(i)};
            const auto stored =
                palquin::testing::protectNow(QStringLiteral("秘密%1-%2").arg(g).arg(i), entry)
                    .stored;
            if (!stored)
                qFatal("cannot seal a Pass for the fixture");
            entries.push_back({entry.name, entry.id, *stored});
        }
        lines << genreLines(g, entries);
    }
    return DataFolder::encode(lines);
}

struct Operation {
    const char* name;
    int genre;  // position chosen in the genre list
    int entry;  // position chosen in the entry list; -1 for none
    const char* button;  // its object name
    bool asks = false;  // a confirmation box comes first
};

const Operation kDeleteFirstGenre = {"deleteFirstGenre", 0, -1, "CLsakujo", true};
const Operation kMoveGenreDown = {"moveGenreDown", kMoved - 1, -1, "CLdown", false};
const Operation kEntryToTop = {"lastEntryToTop", 0, kEntries - 1, "Callup", false};

// --- The child: the real window, one operation ------------------------------

void tell(int fd, char c) { (void)!::write(fd, &c, 1); }

// Tells 'g' as the operation starts (at the click, or at the OK of the box it
// asks first) and 'd' the moment its handler has returned (a handler
// connected after it), before the event loop runs on.
[[noreturn]] void runWindow(const Operation& op, int out)
{
    int argc = 1;
    char name[] = "kill_loop_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Jsettei form;
    form.Form_Load();
    form.show();
    if (!control<ListBox>(&form, "LName")->select(op.genre)
        || (op.entry >= 0 && !control<ListBox>(&form, "list")->select(op.entry)))
        ::_exit(3);
    QPushButton* button = control<QPushButton>(&form, op.button);
    QObject::connect(button, &QPushButton::clicked, [out] { tell(out, 'd'); });
    QTimer::singleShot(0, [out] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            tell(out, 'g');
            box->button(QMessageBox::Ok)->click();
        }
    });
    if (!op.asks)
        tell(out, 'g');
    button->click();
    ::_exit(0);
}

// --- The parent: runs, kills, checks ----------------------------------------

// A kill tests the process, not the disk: it leaves the page cache as it is,
// on tmpfs as on a disk. On tmpfs the 6000 replaces of each genre deletion
// skip the disk's journal, and the loop takes a third of the time.
QString runFolders()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/palquin-kill-XXXXXX");
}

qint64 nowNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

struct Child {
    const Operation* op = nullptr;
    qint64 killAfterNs = -1;  // after the operation started; -1 lets it end
    std::unique_ptr<QTemporaryDir> dir;
    // Killed, if still running, when the run is dropped: also when the
    // test fails in the middle.
    std::unique_ptr<ChildProcess> process;
    bool ended = false;  // its pipe closed
    qint64 startedNs = -1;
    qint64 finishedNs = -1;
    bool killed = false;
    int status = 0;
};

using Children = std::vector<std::unique_ptr<Child>>;

std::unique_ptr<Child> child(const Operation* op, qint64 killAfterNs)
{
    auto c = std::make_unique<Child>();
    c->op = op;
    c->killAfterNs = killAfterNs;
    return c;
}

struct Tally {
    int kills = 0;
    int leftBefore = 0, leftAfter = 0;  // what the kills left
    int temporariesLeft = 0;
    qint64 durationNs = 0;
};

class KillLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        pass::ForgetKey();
        fake->folder = scratch.path();
        fixture = makeFixture();
    }
    void TearDown() override { pass::ForgetKey(); }

    void start(Child& run)
    {
        run.dir = std::make_unique<QTemporaryDir>(runFolders());
        QFile file(run.dir->filePath("date.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(fixture), fixture.size());
        file.close();
        fake->folder = run.dir->path();
        // The window runs only in the child: this process holds no
        // QApplication, and ChildProcess checks that it has no other thread.
        run.process =
            std::make_unique<ChildProcess>([&run](int out) -> int { runWindow(*run.op, out); });
        ASSERT_TRUE(run.process->started()) << run.process->problem();
    }

    // Runs children `parallel` at a time, each to its end or its kill, until
    // `next` gives none and every one has ended. Nothing else runs here, so
    // that each kill comes at its moment.
    void runAll(int parallel, const std::function<std::unique_ptr<Child>()>& next, Children& ended)
    {
        constexpr qint64 kSilence = 60'000'000'000;  // a window silent this long hangs
        Children running;
        for (;;) {
            while (int(running.size()) < parallel) {
                std::unique_ptr<Child> run = next();
                if (!run)
                    break;
                start(*run);
                if (HasFatalFailure())
                    return;
                running.push_back(std::move(run));
            }
            if (running.empty())
                return;

            qint64 wait = kSilence;
            const qint64 now = nowNs();
            for (const auto& run : running) {
                if (run->startedNs >= 0 && run->killAfterNs >= 0 && !run->killed)
                    wait = std::min(wait,
                                    std::max<qint64>(0, run->startedNs + run->killAfterNs - now));
            }
            std::vector<pollfd> fds;
            for (const auto& run : running)
                fds.push_back({run->process->output(), POLLIN, 0});
            const timespec timeout = {time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
            const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
            ASSERT_GE(ready, 0) << std::strerror(errno);
            if (ready == 0 && wait == kSilence)
                FAIL() << "a window went silent in the middle of its operation";

            for (size_t n = 0; n < fds.size(); ++n) {
                Child& run = *running[n];
                if (!(fds[n].revents & (POLLIN | POLLHUP)))
                    continue;
                const std::optional<char> c = run.process->readByte(0);
                if (c == 'g') {
                    run.startedNs = nowNs();
                } else if (c == 'd') {
                    run.finishedNs = nowNs();
                } else if (!c) {
                    run.ended = true;
                    const std::optional<int> status = run.process->wait();
                    ASSERT_TRUE(status) << run.op->name << ": a window closed its pipe and went on";
                    run.status = *status;
                }
            }
            const qint64 later = nowNs();
            for (const auto& run : running) {
                if (!run->ended && run->startedNs >= 0 && run->killAfterNs >= 0 && !run->killed
                    && run->finishedNs < 0 && later >= run->startedNs + run->killAfterNs) {
                    run->process->kill();
                    run->killed = true;
                }
            }
            for (auto it = running.begin(); it != running.end();) {
                if ((*it)->ended) {
                    ended.push_back(std::move(*it));
                    it = running.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    QByteArray fileOf(const Child& run) const
    {
        QFile file(run.dir->filePath("date.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What a run left in its folder.
    void check(const Child& run, const QByteArray& after, Tally& tally)
    {
        SCOPED_TRACE(std::string(run.op->name) + (run.killed ? " killed " : " not killed, ")
                     + std::to_string(run.killAfterNs / 1000) + " us after its start");
        if (run.killed) {
            EXPECT_TRUE((WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
                        || (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0))
                << "status " << run.status;
        } else {
            ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
                << "the window ended with status " << run.status;
            ASSERT_GE(run.finishedNs, 0) << "the operation never ended";
        }
        const QByteArray now = fileOf(run);
        ASSERT_TRUE(now == fixture || now == after)
            << "the file is neither as before nor as after the operation";
        if (run.killed) {
            tally.leftBefore += now == fixture;
            tally.leftAfter += now == after;
        }

        // A kill in the middle of a save leaves its temporary file; the
        // program's next start removes it.
        const QDir folder(run.dir->path());
        const auto others = [&] {
            return folder
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .filter(QRegularExpression("^(?!date\\.ini$)"));
        };
        tally.temporariesLeft += !others().isEmpty();
        fake->folder = run.dir->path();
        ini::RemoveLeftTemporaries();
        EXPECT_EQ(others(), QStringList());
    }

    platform::ScopedFakePlatform fake;
    QTemporaryDir scratch;
    QByteArray fixture;
};

TEST_F(KillLoop, EveryKillLeavesTheFileWholeAndLosesNothing)
{
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const int parallel = std::clamp(int(std::thread::hardware_concurrency()) / 2, 2, 4);
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    int kills = 0;
    for (const Operation* op : {&kDeleteFirstGenre, &kMoveGenreDown, &kEntryToTop}) {
        SCOPED_TRACE(op->name);
        Tally tally;

        // Uninterrupted runs, as many at once as the kills will have: the file
        // after the whole operation, and how long it takes under that load.
        Children ended;
        int calibrations = 0;
        runAll(
            parallel, [&] { return calibrations++ < parallel ? child(op, -1) : nullptr; }, ended);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<qint64> durations;
        for (const auto& run : ended) {
            ASSERT_GE(run->finishedNs, 0);
            durations.push_back(run->finishedNs - run->startedNs);
        }
        // The file after the whole operation: every uninterrupted run leaves
        // the same bytes, and others than before.
        const QByteArray after = fileOf(*ended.front());
        ASSERT_TRUE(after != fixture);
        std::sort(durations.begin(), durations.end());
        tally.durationNs = durations[durations.size() / 2];
        // Moments are drawn from the shortest run, and more runs are allowed
        // than kills asked for: on a machine whose load falls after the
        // measuring, runs end sooner and many would end before their moment.
        const qint64 shortestNs = durations.front();

        // The kills, each at a moment drawn from the whole operation; a run
        // that ends before its moment comes is drawn again.
        Children runs;
        int planned = 0;
        runAll(
            parallel,
            [&]() -> std::unique_ptr<Child> {
                const int killed = int(std::count_if(runs.begin(), runs.end(),
                                                     [](const auto& run) { return run->killed; }));
                const int inFlight = planned - int(runs.size());
                if (killed + inFlight >= kKillsEach || planned >= 10 * kKillsEach)
                    return nullptr;
                ++planned;
                return child(op, qint64(random.bounded(double(shortestNs))));
            },
            runs);
        ASSERT_FALSE(HasFatalFailure());

        for (auto& run : runs) {
            tally.kills += run->killed;
            ended.push_back(std::move(run));
        }
        for (const auto& run : ended) {
            check(*run, after, tally);
            ASSERT_FALSE(HasFatalFailure());
        }

        std::printf(
            "%-16s %3d kills, the operation %5.1f ms; the kills left %3d files as before, "
            "%3d as after, %2d temporary files\n",
            op->name, tally.kills, tally.durationNs / 1e6, tally.leftBefore, tally.leftAfter,
            tally.temporariesLeft);
        EXPECT_GE(tally.kills, 100);
        kills += tally.kills;
    }
    std::printf("%d kills in %.1f s, %d windows at a time\n", kills, clock.elapsed() / 1000.0,
                parallel);
}

}  // namespace
