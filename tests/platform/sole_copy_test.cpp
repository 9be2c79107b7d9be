// One running copy per program folder; a copy that died never blocks the next;
// another user can neither turn the claim off nor hold it.

#include "platform/sole_copy.h"
#include "support/child.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using palquin::platform::SoleCopyClaim;
using palquin::testing::ChildProcess;

// A user that is neither us nor anyone else here.
constexpr uid_t kOtherUser = 54321;

// Runs the claim in a child process, which tells its outcome and, when it
// claimed, stays alive until killed.
ChildProcess claimInChild(const QString& folder)
{
    return ChildProcess([&folder](int out) {
        const SoleCopyClaim claim = palquin::platform::claimSoleCopy(folder);
        const char answer = char('0' + claim.outcome);
        (void)!::write(out, &answer, 1);
        if (claim.outcome == SoleCopyClaim::Claimed)
            ::pause();
        return 0;
    });
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The places of a situation, as the calls that make it take them.
struct Paths {
    const char* around;  // the folder the program's is in
    const char* folder;  // the program's
    const char* lock;  // the lock file's name there
    const char* elsewhere;  // a free name in the folder around
};

void makeFile(const char* path, mode_t mode) { ::close(::open(path, O_CREAT | O_WRONLY, mode)); }

}  // namespace

TEST(SoleCopy, SecondCopyOfAFolderIsRefusedUntilTheFirstDies)
{
    QTemporaryDir folderA, folderB;

    ChildProcess first = claimInChild(folderA.path());
    ASSERT_TRUE(first.started()) << first.problem();
    ASSERT_EQ(first.readByte(), '0' + SoleCopyClaim::Claimed);

    EXPECT_EQ(palquin::platform::claimSoleCopy(folderA.path()).outcome,
              SoleCopyClaim::AnotherCopyRuns);
    EXPECT_EQ(palquin::platform::claimSoleCopy(folderB.path()).outcome,
              SoleCopyClaim::Claimed);  // another folder
    EXPECT_EQ(palquin::platform::claimSoleCopy(folderB.path()).outcome,
              SoleCopyClaim::Claimed);  // ours already

    ASSERT_TRUE(first.stop());  // a crash: no clean-up runs
    EXPECT_EQ(palquin::platform::claimSoleCopy(folderA.path()).outcome, SoleCopyClaim::Claimed);
}

// Where another user may write the program's folder, they once turned the
// claim off in every way tried (a lock file of theirs, a link, a pipe, a
// folder, deleting it under a running copy), and two copies ran over each
// other's work. Such a folder is refused, and so is a lock file that is not
// the one a claim makes, whoever put it there.
TEST(SoleCopy, OnlyALockFileOfOurOwnInAFolderOfOurOwnIsTrusted)
{
    const struct Situation {
        const char* what;
        bool needsRoot;  // only root can give a file or folder to another user
        void (*make)(const Paths& at);
        SoleCopyClaim::Outcome outcome;
        const char* place;  // what the user is to put right, from the program's folder
    } situations[] = {
        {"a lock file of ours", false, [](const Paths& at) { makeFile(at.lock, 0600); },
         SoleCopyClaim::Claimed, nullptr},
        {"a link", false,
         [](const Paths& at) {
             makeFile(at.elsewhere, 0600);
             ::symlink(at.elsewhere, at.lock);
         },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"a pipe", false, [](const Paths& at) { ::mkfifo(at.lock, 0600); },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"a folder", false, [](const Paths& at) { ::mkdir(at.lock, 0700); },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"a file under a second name", false,
         [](const Paths& at) {
             makeFile(at.lock, 0600);
             ::link(at.lock, at.elsewhere);
         },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"a lock file others may open", false, [](const Paths& at) { makeFile(at.lock, 0644); },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"another user's lock file", true,
         [](const Paths& at) {
             makeFile(at.lock, 0600);
             ::chown(at.lock, kOtherUser, kOtherUser);
         },
         SoleCopyClaim::LockNotOurs, ".palquin.lock"},
        {"a folder others may write", false, [](const Paths& at) { ::chmod(at.folder, 0777); },
         SoleCopyClaim::FolderOpenToOthers, "."},
        {"a sticky folder others may write", false,
         [](const Paths& at) { ::chmod(at.folder, 01777); }, SoleCopyClaim::FolderOpenToOthers,
         "."},
        {"a folder of another user", true,
         [](const Paths& at) { ::chown(at.folder, kOtherUser, kOtherUser); },
         SoleCopyClaim::FolderOpenToOthers, "."},
        {"a folder another group may write", true,
         [](const Paths& at) {
             ::chown(at.folder, uid_t(-1), kOtherUser);
             ::chmod(at.folder, 0770);
         },
         SoleCopyClaim::FolderOpenToOthers, "."},
        {"in a folder others may write", false, [](const Paths& at) { ::chmod(at.around, 0777); },
         SoleCopyClaim::FolderOpenToOthers, ".."},
        // As /tmp: no one else may move the program's folder out of it.
        {"in a sticky folder others may write", false,
         [](const Paths& at) { ::chmod(at.around, 01777); }, SoleCopyClaim::Claimed, nullptr},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.what);
        if (s.needsRoot && ::geteuid() != 0)
            continue;
        QTemporaryDir around;
        const QString folder = around.filePath("app");
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(native(folder).constData(), 0700), 0);
        const QByteArray paths[] = {native(around.path()), native(folder),
                                    native(folder + "/.palquin.lock"),
                                    native(around.filePath("x"))};
        s.make({paths[0].constData(), paths[1].constData(), paths[2].constData(),
                paths[3].constData()});

        // A pipe must not hang the claim: it runs in a child that is killed
        // if it does not answer.
        ChildProcess child([&](int out) {
            const SoleCopyClaim claim = palquin::platform::claimSoleCopy(folder);
            const QByteArray place = native(claim.place);
            const char outcome = char('0' + claim.outcome);
            (void)!::write(out, &outcome, 1);
            (void)!::write(out, place.constData(), size_t(place.size()));
            return 0;
        });
        ASSERT_TRUE(child.started()) << child.problem();
        const QByteArray answer = child.readAll(10000).value_or(QByteArray());
        child.stop();
        ASSERT_FALSE(answer.isEmpty()) << "no answer";
        EXPECT_EQ(answer.front(), '0' + s.outcome);
        const QString expected = s.place ? QDir::cleanPath(folder + '/' + s.place) : QString();
        EXPECT_EQ(answer.mid(1).toStdString(), native(expected).toStdString());
        ::chmod(native(around.path()).constData(), 0700);
    }
}

// A lock that anyone who may read the program's folder can take would let
// another user keep the program from starting.
TEST(SoleCopy, AnotherUserCannotHoldTheClaim)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir program;
    ::chmod(QFile::encodeName(program.path()).constData(), 0755);
    const QByteArray lock = native(program.path() + "/.palquin.lock");
    // Their attempt runs before any run of ours, then again once our lock
    // file exists.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before any run of ours" : "after a run of ours");
        ChildProcess theirs([&lock](int out) {
            if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                return 99;
            const int fd = ::open(lock.constData(), O_RDONLY | O_CREAT | O_NONBLOCK, 0644);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'x';
            (void)!::write(out, &held, 1);
            ::pause();
            return 0;
        });
        ASSERT_TRUE(theirs.started()) << theirs.problem();
        EXPECT_EQ(theirs.readByte(), 'x');
        ChildProcess ours = claimInChild(program.path());
        ASSERT_TRUE(ours.started()) << ours.problem();
        EXPECT_EQ(ours.readByte(), '0' + SoleCopyClaim::Claimed);
        // Both end with this round: a lock still held would be the next one's.
        EXPECT_TRUE(theirs.stop());
        EXPECT_TRUE(ours.stop());
    }
}
