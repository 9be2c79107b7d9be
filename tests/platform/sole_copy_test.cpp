// One running copy per program folder; a copy that died never blocks the next;
// another user cannot turn the claim off.

#include "platform/sole_copy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `claim` in a child process; its exit status is the answer (1 claimed).
// With `hold`, a child that claimed stays alive until killed.
pid_t claimInChild(const QString& folder, int readyPipe)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool claimed = palquin::platform::claimSoleCopy(folder);
        const char answer = claimed ? '1' : '0';
        (void)::write(readyPipe, &answer, 1);
        if (claimed)
            ::pause();
        ::_exit(0);
    }
    return pid;
}

}  // namespace

TEST(SoleCopy, SecondCopyOfAFolderIsRefusedUntilTheFirstDies)
{
    QTemporaryDir folderA, folderB;

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t first = claimInChild(folderA.path(), fds[1]);
    char answer = 0;
    ASSERT_EQ(::read(fds[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');

    EXPECT_FALSE(palquin::platform::claimSoleCopy(folderA.path()));
    EXPECT_TRUE(palquin::platform::claimSoleCopy(folderB.path()));  // another folder
    EXPECT_TRUE(palquin::platform::claimSoleCopy(folderB.path()));  // ours already

    ::kill(first, SIGKILL);  // a crash: no clean-up runs
    ::waitpid(first, nullptr, 0);
    EXPECT_TRUE(palquin::platform::claimSoleCopy(folderA.path()));
    ::close(fds[0]);
    ::close(fds[1]);
}

// Runs `body` as a user that is neither us nor anyone else here.
int asAnotherUser(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(54321) != 0 || ::setuid(54321) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a private runtime folder, another user once planted what the claim
// would use in the shared temporary folder (a folder of theirs, a link, a
// file), and every copy then ran unclaimed.
TEST(SoleCopy, AnotherUserCannotTurnTheClaimOff)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir shared;  // stands for /tmp, writable by everyone
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    ::setenv("TMPDIR", QFile::encodeName(shared.path()).constData(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    const QByteArray planted = QFile::encodeName(shared.path()) + "/palquin-"
                               + QByteArray::number(::getuid());
    QTemporaryDir program;
    ::chmod(QFile::encodeName(program.path()).constData(), 0755);

    for (const char* attack : {"folder", "link", "file"}) {
        SCOPED_TRACE(attack);
        ::unlink(planted.constData());
        ::rmdir(planted.constData());
        ASSERT_EQ(asAnotherUser([&] {
                      if (attack == std::string("folder"))
                          return ::mkdir(planted.constData(), 0777) == 0 ? 0 : 1;
                      if (attack == std::string("link"))
                          return ::symlink("/nonexistent", planted.constData()) == 0 ? 0 : 1;
                      const int fd = ::open(planted.constData(), O_CREAT | O_WRONLY, 0666);
                      return fd >= 0 ? 0 : 1;
                  }),
                  0);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t first = claimInChild(program.path(), fds[1]);
        const pid_t second = claimInChild(program.path(), fds[1]);
        char answers[2] = {};
        ASSERT_EQ(::read(fds[0], &answers[0], 1), 1);
        ASSERT_EQ(::read(fds[0], &answers[1], 1), 1);
        EXPECT_EQ(std::string(answers, 2) == "10" || std::string(answers, 2) == "01", true)
            << "claims: " << std::string(answers, 2);
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        ::waitpid(first, nullptr, 0);
        ::waitpid(second, nullptr, 0);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    ::unlink(planted.constData());
    ::rmdir(planted.constData());
}

// A lock anyone who may read the program's folder can take would let another
// user keep the program from starting.
TEST(SoleCopy, AnotherUserCannotHoldTheClaim)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir program;
    ::chmod(QFile::encodeName(program.path()).constData(), 0755);
    // Their attempt runs before any run of ours, then again once our lock
    // file exists.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before any run of ours" : "after a run of ours");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t theirs = ::fork();
        if (theirs == 0) {
            if (::setgid(54321) != 0 || ::setuid(54321) != 0)
                ::_exit(99);
            palquin::platform::claimSoleCopy(program.path());
            (void)::write(fds[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char answer = 0;
        ASSERT_EQ(::read(fds[0], &answer, 1), 1);
        const pid_t ours = claimInChild(program.path(), fds[1]);
        ASSERT_EQ(::read(fds[0], &answer, 1), 1);
        EXPECT_EQ(answer, '1');
        for (const pid_t pid : {theirs, ours}) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(fds[0]);
        ::close(fds[1]);
    }
}
