// The settings window killed with SIGKILL at random moments of its longest
// operations, on 20 genres of 100 entries. Each run is a child process with
// the real window on the offscreen platform and the fake platform, forked
// once the key is held, so the child opens and moves the same sealed Passes.
// After every kill the file must read whole, keep each key the operation does
// not write, hold each key it writes at its value before or after, keep every
// genre (or entry) whole somewhere, and every Pass must still open; and the
// fix a user can make by hand must give a whole file again.

#include "robustness/robustness_support.h"
#include "settings/settings_support.h"
#include "support/await.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/pass.h"
#include "platform/fake/fake_platform.h"
#include "settings/genre_store.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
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
constexpr int kKillsEach = 36;
// The genre pair of the move: genre 10 moves down over genre 11.
constexpr int kMoved = 10;

const QString kSuffixes[] = {QString(), QStringLiteral("U"), QStringLiteral("P")};

QString value(const Keys& keys, const QString& section, const QString& key)
{
    const auto it = keys.find({section, key});
    return it == keys.end() ? QString() : it->second;
}

std::optional<QString> find(const Keys& keys, const QString& section, const QString& key)
{
    const auto it = keys.find({section, key});
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

QString entryKey(int i, const QString& suffix) { return layout::entryNameKey(i) + suffix; }

QByteArray makeFixture()
{
    QStringList lines = {"[settei]", "jidou=0", QStringLiteral("user=%1").arg(kGenres)};
    for (int g = 1; g <= kGenres; ++g)
        lines << QStringLiteral("user%1=ジャンル%1").arg(g);
    lines << "syoki=0" << "left=1500" << "top=1500" << "Width=4500" << "Height=6000" << "temae=0";
    for (int g = 1; g <= kGenres; ++g) {
        std::vector<StoredEntry> entries;
        for (int i = 0; i < kEntries; ++i) {
            const auto stored = palquin::testing::protectNow(QStringLiteral("秘密%1-%2").arg(g).arg(i)).stored;
            if (!stored)
                qFatal("cannot seal a Pass for the fixture");
            entries.push_back({QStringLiteral("g%1 項目%2").arg(g).arg(i),
                               QStringLiteral("id%1-%2").arg(g).arg(i), *stored});
        }
        lines << genreLines(g, entries);
    }
    return DataFolder::encode(lines);
}

// --- The operations and what each leaves when it runs to its end -----------

struct Slot {
    QString nameSection, nameKey, data;
};
Slot numbered(int g) { return {"settei", layout::genreNameKey(g), layout::genreSection(g)}; }
const Slot kHeld = {"save", "user", "save"};

// The genre copy on a model: name, count, entries 0 to the count.
void copyGenre(const Keys& from, Keys& to, const Slot& source, const Slot& target)
{
    to[{target.nameSection, target.nameKey}] = value(from, source.nameSection, source.nameKey);
    const QString kazu = value(from, source.data, "kazu");
    to[{target.data, "kazu"}] = kazu;
    for (int i = 0; i <= kazu.toInt(); ++i) {
        for (const QString& x : kSuffixes)
            to[{target.data, entryKey(i, x)}] = value(from, source.data, entryKey(i, x));
    }
}

// The genre of a slot, whole: its name, count and every entry below it.
QStringList genreOf(const Keys& keys, const Slot& slot)
{
    QStringList out = {value(keys, slot.nameSection, slot.nameKey), value(keys, slot.data, "kazu")};
    const auto kazu = settings::parseKazu(out[1]);
    for (int i = 0; kazu && i <= *kazu; ++i) {
        for (const QString& x : kSuffixes)
            out << value(keys, slot.data, entryKey(i, x));
    }
    return out;
}

QStringList entryOf(const Keys& keys, const QString& section, int i)
{
    QStringList out;
    for (const QString& x : kSuffixes)
        out << value(keys, section, entryKey(i, x));
    return out;
}

bool isNumbered(const QString& text, const QString& prefix, int low, int high)
{
    if (!text.startsWith(prefix))
        return false;
    bool ok = false;
    const int n = text.mid(prefix.size()).toInt(&ok);
    return ok && n >= low && n <= high && QString::number(n) == text.mid(prefix.size());
}

struct Operation {
    const char* name;
    int genre;  // position chosen in the genre list
    int entry;  // position chosen in the entry list; -1 for none
    QPushButton* (Jsettei::*button)() const;
    std::function<Keys(const Keys&)> complete;
    MayWrite mayWrite;
    // Every genre (or entry) that must survive, each whole in some place;
    // `listed`: in a place that the windows list.
    std::function<QString(const Keys& before, const Keys& now, bool listed)> lostWhole;
    // What a user does by hand after a kill, on the keys: the file must then
    // be whole again. Empty when it is; else what is wrong.
    std::function<QString(const Keys& before, const Keys& now, const Keys& after)> recover;
};

Keys outsideSave(Keys keys)
{
    for (auto it = keys.begin(); it != keys.end();)
        it = it->first.first == "save" ? keys.erase(it) : std::next(it);
    return keys;
}

QString genresLost(const Keys& before, const Keys& now, int fromGenre, bool listed)
{
    const int shown = listed ? value(now, "settei", "user").toInt() : kGenres;
    std::vector<QStringList> places;
    for (int g = 1; g <= shown; ++g)
        places.push_back(genreOf(now, numbered(g)));
    if (!listed)
        places.push_back(genreOf(now, kHeld));
    for (int g = fromGenre; g <= kGenres; ++g) {
        if (std::find(places.begin(), places.end(), genreOf(before, numbered(g))) == places.end())
            return QStringLiteral("genre %1 is whole nowhere").arg(g);
    }
    return QString();
}

const Operation kDeleteFirstGenre = {
    "deleteFirstGenre", 0, -1, &Jsettei::CLsakujo,
    [](const Keys& before) {
        Keys after = before;
        after[{"settei", "user"}] = QString::number(kGenres - 1);
        for (int h = 2; h <= kGenres; ++h)
            copyGenre(before, after, numbered(h), numbered(h - 1));
        return after;
    },
    [](const QString& section, const QString& key) {
        return (section == "settei" && (key == "user" || isNumbered(key, "user", 1, kGenres - 1)))
               || isNumbered(section, "date", 1, kGenres - 1);
    },
    // The first genre is the one deleted: once its slot is written it is gone.
    [](const Keys& before, const Keys& now, bool listed) {
        return genresLost(before, now, 2, listed);
    },
    // The count back to 20 (it is written first, and hides the last genre);
    // then the upper of the first two neighbours with the same name, a copy
    // or a part-copy, is deleted -- or genre 1 again when no name shows twice.
    [](const Keys&, const Keys& now, const Keys& after) {
        Keys fixed = now;
        int upper = 1;
        for (int g = 1; g < kGenres; ++g) {
            if (value(now, "settei", layout::genreNameKey(g))
                == value(now, "settei", layout::genreNameKey(g + 1))) {
                upper = g;
                break;
            }
        }
        for (int h = upper + 1; h <= kGenres; ++h)
            copyGenre(fixed, fixed, numbered(h), numbered(h - 1));
        fixed[{"settei", "user"}] = QString::number(kGenres - 1);
        return fixed == after ? QString()
                              : QStringLiteral("deleting genre %1 again gives another file").arg(upper);
    }};

const Operation kMoveGenreDown = {
    "moveGenreDown", kMoved - 1, -1, &Jsettei::CLdown,
    [](const Keys& before) {
        Keys after = before;
        copyGenre(before, after, numbered(kMoved), kHeld);
        copyGenre(before, after, numbered(kMoved + 1), numbered(kMoved));
        copyGenre(before, after, numbered(kMoved), numbered(kMoved + 1));
        return after;
    },
    [](const QString& section, const QString& key) {
        return (section == "settei" && isNumbered(key, "user", kMoved, kMoved + 1))
               || isNumbered(section, "date", kMoved, kMoved + 1) || section == "save";
    },
    [](const Keys& before, const Keys& now, bool listed) {
        return genresLost(before, now, 1, listed);
    },
    // The genre held in `save` goes back where the move left a gap, judged by
    // where its name is: still in the upper slot, nothing to do; in the lower
    // one, the move gets its end; nowhere (the lower genre's name shows
    // twice), the upper slot gets it back. The file is then as before or after.
    [](const Keys& before, const Keys& now, const Keys& after) {
        const QString held = value(now, "save", "user");
        Keys fixed = now;
        int target = 0;
        if (!held.isEmpty() && held != value(now, "settei", layout::genreNameKey(kMoved))) {
            target = held == value(now, "settei", layout::genreNameKey(kMoved + 1)) ? kMoved + 1
                                                                                     : kMoved;
            copyGenre(now, fixed, kHeld, numbered(target));
        }
        const Keys result = outsideSave(fixed);
        return result == outsideSave(before) || result == outsideSave(after)
                   ? QString()
                   : QStringLiteral("put back into slot %1, the file is neither as before nor "
                                    "as after").arg(target);
    }};

constexpr int kToTop = kEntries - 1;

const Operation kEntryToTop = {
    "lastEntryToTop", 0, kToTop, &Jsettei::Callup,
    [](const Keys& before) {
        Keys after = before;
        for (const QString& x : kSuffixes) {
            after[{"save", entryKey(kToTop, x)}] = value(before, "date1", entryKey(kToTop, x));
            after[{"date1", entryKey(0, x)}] = value(before, "date1", entryKey(kToTop, x));
            for (int i = kToTop - 1; i >= 0; --i)
                after[{"date1", entryKey(i + 1, x)}] = value(before, "date1", entryKey(i, x));
        }
        return after;
    },
    [](const QString& section, const QString&) {
        return section == "date1" || section == "save";
    },
    [](const Keys& before, const Keys& now, bool listed) {
        std::vector<QStringList> places;
        for (int i = 0; i < kEntries; ++i)
            places.push_back(entryOf(now, "date1", i));
        if (!listed)
            places.push_back(entryOf(now, "save", kToTop));
        for (int i = 0; i < kEntries; ++i) {
            if (std::find(places.begin(), places.end(), entryOf(before, "date1", i)) == places.end())
                return QStringLiteral("entry %1 is whole nowhere").arg(i);
        }
        return QString();
    },
    // The entry held in `save` goes over the lower of two neighbours with the
    // same name (the shift's copy), or over the first entry when that shows
    // its name already (the place step); otherwise nothing was moved. Each
    // entry is then listed once, and "１番上" finishes the move.
    [](const Keys& before, const Keys& now, const Keys&) {
        Keys fixed = now;
        int target = -1;
        for (int i = 0; i + 1 < kEntries && target < 0; ++i) {
            if (value(now, "date1", entryKey(i, "")) == value(now, "date1", entryKey(i + 1, "")))
                target = i + 1;
        }
        if (target < 0 && value(now, "date1", entryKey(0, "")) == value(now, "save", entryKey(kToTop, "")))
            target = 0;
        if (target >= 0) {
            for (const QString& x : kSuffixes)
                fixed[{"date1", entryKey(target, x)}] = value(now, "save", entryKey(kToTop, x));
        }
        std::vector<QStringList> was, is;
        for (int i = 0; i < kEntries; ++i) {
            was.push_back(entryOf(before, "date1", i));
            is.push_back(entryOf(fixed, "date1", i));
        }
        std::sort(was.begin(), was.end());
        std::sort(is.begin(), is.end());
        return was == is ? QString()
                         : QStringLiteral("with the held entry at %1, the entries are not "
                                          "each there once").arg(target);
    }};

// --- The child: the real window, one operation ------------------------------

void tell(int fd, char c) { (void)!::write(fd, &c, 1); }

// Tells 'g' just before the click and 'd' the moment the operation's handler
// has returned (a handler connected after it), before the event loop runs on.
[[noreturn]] void runWindow(const Operation& op, int out)
{
    int argc = 1;
    char name[] = "kill_loop_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Jsettei form;
    form.Form_Load();
    form.show();
    if (!form.LName()->select(op.genre) || (op.entry >= 0 && !form.list()->select(op.entry)))
        ::_exit(3);
    QPushButton* button = (form.*op.button)();
    QObject::connect(button, &QPushButton::clicked, [out] { tell(out, 'd'); });
    tell(out, 'g');
    clickAnswering(button, Answer::Ok);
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
    pid_t pid = -1;
    int pipe = -1;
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
    int temporariesLeft = 0;
    int unlisted = 0;  // kills that left a genre or entry whole only where no window lists it
    qint64 durationNs = 0;
    std::vector<double> progress;  // share of the operation's changes made at each kill
};

class KillLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        pass::ForgetKey();
        fake->folder = scratch.path();
        fixture = makeFixture();
        QString why;
        const auto keys = strictKeys(fixture, &why);
        ASSERT_TRUE(keys) << why.toStdString();
        before = *keys;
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
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            runWindow(*run.op, fds[1]);
        }
        ::close(fds[1]);
        run.pid = pid;
        run.pipe = fds[0];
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
                    wait = std::min(wait, std::max<qint64>(0, run->startedNs + run->killAfterNs - now));
            }
            std::vector<pollfd> fds;
            for (const auto& run : running)
                fds.push_back({run->pipe, POLLIN, 0});
            const timespec timeout = {time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
            const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
            ASSERT_GE(ready, 0) << std::strerror(errno);
            if (ready == 0 && wait == kSilence) {
                for (const auto& run : running)
                    ::kill(run->pid, SIGKILL);
                FAIL() << "a window went silent in the middle of its operation";
            }

            for (size_t n = 0; n < fds.size(); ++n) {
                Child& run = *running[n];
                if (!(fds[n].revents & (POLLIN | POLLHUP)))
                    continue;
                char c = 0;
                const ssize_t got = ::read(run.pipe, &c, 1);
                if (got == 1 && c == 'g') {
                    run.startedNs = nowNs();
                } else if (got == 1 && c == 'd') {
                    run.finishedNs = nowNs();
                } else if (got == 0) {
                    ::close(run.pipe);
                    run.pipe = -1;
                    ASSERT_EQ(::waitpid(run.pid, &run.status, 0), run.pid);
                }
            }
            const qint64 later = nowNs();
            for (const auto& run : running) {
                if (run->pipe >= 0 && run->startedNs >= 0 && run->killAfterNs >= 0 && !run->killed
                    && run->finishedNs < 0 && later >= run->startedNs + run->killAfterNs) {
                    ::kill(run->pid, SIGKILL);
                    run->killed = true;
                }
            }
            for (auto it = running.begin(); it != running.end();) {
                if ((*it)->pipe < 0) {
                    ended.push_back(std::move(*it));
                    it = running.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // What a run left in its file.
    void check(const Child& run, const Keys& after, Tally& tally)
    {
        const Operation& op = *run.op;
        SCOPED_TRACE(std::string(op.name) + (run.killed ? " killed " : " not killed, ")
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
        fake->folder = run.dir->path();
        QFile file(run.dir->filePath("date.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        QString why;
        const auto parsed = strictKeys(bytes, &why);
        ASSERT_TRUE(parsed) << "the file is not whole: " << why.toStdString();
        const Keys& now = *parsed;
        if (!run.killed) {
            ASSERT_TRUE(now == after) << "the whole operation left another file";
        }

        // Each key: as it was, or, when the operation writes it, as it will be.
        std::set<std::pair<QString, QString>> names;
        for (const Keys* keys : std::initializer_list<const Keys*>{&before, &after, &now}) {
            for (const auto& kv : *keys)
                names.insert(kv.first);
        }
        int changes = 0, made = 0;
        for (const auto& [section, key] : names) {
            const auto was = find(before, section, key);
            const auto will = find(after, section, key);
            const auto is = find(now, section, key);
            if (!op.mayWrite(section.toLower(), key.toLower())) {
                ASSERT_EQ(is, was) << "[" << section.toStdString() << "] " << key.toStdString();
                continue;
            }
            ASSERT_TRUE(is == was || is == will)
                << "[" << section.toStdString() << "] " << key.toStdString() << " holds "
                << is.value_or("(nothing)").toStdString();
            if (was != will) {
                ++changes;
                made += is == will;
            }
        }
        if (run.killed)
            tally.progress.push_back(changes ? double(made) / changes : 1.0);

        // Readable as the windows read it: the count and every genre's kazu.
        const auto user = layout::parseWhole(ini::ReadIni(layout::kSettei, layout::kUser));
        ASSERT_TRUE(user && *user >= kGenres - 1 && *user <= kGenres);
        for (int g = 1; g <= *user; ++g)
            ASSERT_TRUE(settings::readKazu(layout::genreSection(g))) << "genre " << g;

        for (const auto& [key, stored] : now) {
            if (!key.second.endsWith('P') || opened.contains(stored))
                continue;
            ASSERT_EQ(pass::UnprotectPass(stored).problem, pass::Problem::None)
                << "[" << key.first.toStdString() << "] " << key.second.toStdString();
            opened.insert(stored);
        }
        const QString lost = op.lostWhole(before, now, false);
        ASSERT_TRUE(lost.isEmpty()) << lost.toStdString();
        if (run.killed)
            tally.unlisted += !op.lostWhole(before, now, true).isEmpty();
        const QString unrecovered = op.recover(before, now, after);
        EXPECT_TRUE(unrecovered.isEmpty()) << unrecovered.toStdString();

        // A kill in the middle of a write leaves its temporary file; the next
        // write clears it away.
        const QDir folder(run.dir->path());
        const auto others = [&] {
            return folder
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .filter(QRegularExpression("^(?!date\\.ini$)"));
        };
        tally.temporariesLeft += !others().isEmpty();
        ASSERT_EQ(ini::WriteIni("check", "k", "1"), 1);
        EXPECT_EQ(others(), QStringList());
    }

    platform::ScopedFakePlatform fake;
    QTemporaryDir scratch;
    QByteArray fixture;
    Keys before;
    QSet<QString> opened;  // stored Pass texts already seen to open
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
        const Keys after = op->complete(before);
        Tally tally;

        // Uninterrupted runs, as many at once as the kills will have: the file
        // after the whole operation, and how long it takes under that load.
        Children ended;
        int calibrations = 0;
        runAll(
            parallel,
            [&] { return calibrations++ < parallel ? child(op, -1) : nullptr; }, ended);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<qint64> durations;
        for (const auto& run : ended) {
            ASSERT_GE(run->finishedNs, 0);
            durations.push_back(run->finishedNs - run->startedNs);
        }
        std::sort(durations.begin(), durations.end());
        tally.durationNs = durations[durations.size() / 2];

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
                if (killed + inFlight >= kKillsEach || planned >= 4 * kKillsEach)
                    return nullptr;
                ++planned;
                return child(op, qint64(random.bounded(double(tally.durationNs))));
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

        std::sort(tally.progress.begin(), tally.progress.end());
        const auto midway = std::count_if(tally.progress.begin(), tally.progress.end(),
                                          [](double p) { return p > 0 && p < 1; });
        std::printf("%-16s %3d kills, the operation %5.0f ms; %2d kills left a temporary file, "
                    "%2d one unlisted; share of its changes made at the kill: min %.2f, "
                    "median %.2f, max %.2f\n",
                    op->name, tally.kills, tally.durationNs / 1e6, tally.temporariesLeft,
                    tally.unlisted, tally.progress.front(),
                    tally.progress[tally.progress.size() / 2], tally.progress.back());
        // Kills that all fell before the first write or after the last would
        // prove nothing about the moments in between.
        EXPECT_GE(midway, tally.kills / 2);
        kills += tally.kills;
    }
    std::printf("%d kills in %.1f s, %d windows at a time\n", kills, clock.elapsed() / 1000.0,
                parallel);
    EXPECT_GE(kills, 100);
}

}  // namespace
