// One running copy per program folder; a copy that died never blocks the next.

#include "platform/sole_copy.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
    QTemporaryDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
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
