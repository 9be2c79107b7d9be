#pragma once
// A child process of a test, every wait on it bounded: a child that dies,
// blocks or never answers fails the round that waits for it and is killed,
// instead of holding the test (and CTest, which reads the output it
// inherited) until CTest's time-out.
//
// A forked child has only the thread that called fork(): a lock that another
// thread held then (the allocator's, one of Qt's) stays locked in the child
// for ever. So a child is forked only from a process of one thread, where no
// lock can be held at that moment and the child may run the program's own
// code; a process with more threads is refused, and the test fails saying so.

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>
#include <optional>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace palquin::testing {

// Far above what any child here takes on a loaded machine under a
// sanitizer, far below CTest's time-out.
inline constexpr int kChildBoundMs = 30000;

inline int threadCount()
{
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

class ChildProcess {
public:
    // Forks a child that runs `body(out)` and ends with what it returns (a
    // body may also never return, until it is killed). `out` is the write
    // end of a pipe whose read end only this process holds: once the child
    // has ended, reads here see its end instead of waiting.
    explicit ChildProcess(const std::function<int(int out)>& body)
    {
        if (const int threads = threadCount(); threads != 1) {
            problem_ = "this process has " + std::to_string(threads)
                + " threads: a forked child could inherit a held lock";
            return;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            problem_ = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::_exit(body(fds[1]));
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            problem_ = std::string("no fork: ") + std::strerror(errno);
            ::close(fds[0]);
            return;
        }
        in_ = fds[0];
    }
    ~ChildProcess()
    {
        if (running())
            stop();
        if (in_ >= 0)
            ::close(in_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the fork succeeded; else why not.
    bool started() const { return pid_ > 0; }
    const std::string& problem() const { return problem_; }
    pid_t pid() const { return pid_; }
    // The read end of the child's pipe, for a poll over several children.
    int output() const { return in_; }

    // The next byte the child writes; nothing when it closes its end (ends)
    // first or the bound passes.
    std::optional<char> readByte(int boundMs = kChildBoundMs)
    {
        char c = 0;
        return readSome(&c, 1, QDeadlineTimer(boundMs)) == 1 ? std::optional<char>(c)
                                                             : std::nullopt;
    }

    // All the child writes until it closes its end; nothing when the bound
    // passes first.
    std::optional<QByteArray> readAll(int boundMs = kChildBoundMs)
    {
        const QDeadlineTimer deadline(boundMs);
        QByteArray all;
        char chunk[512];
        for (;;) {
            const ssize_t n = readSome(chunk, sizeof chunk, deadline);
            if (n == 0)
                return all;
            if (n < 0)
                return std::nullopt;
            all.append(chunk, n);
        }
    }

    // The child's wait status once it has ended. At the bound it is killed,
    // and nothing comes back.
    std::optional<int> wait(int boundMs = kChildBoundMs)
    {
        if (const auto status = reap(QDeadlineTimer(boundMs)))
            return status;
        stop();
        return std::nullopt;
    }

    // Kills the child (it may be the test's point); its end is seen at the
    // pipe and taken by wait().
    void kill()
    {
        if (running())
            ::kill(pid_, SIGKILL);
    }

    // Kills the child and waits for its end.
    std::optional<int> stop()
    {
        kill();
        return reap(QDeadlineTimer(kChildBoundMs));
    }

    // How a wait status reads in a failure message.
    static std::string describe(const std::optional<int>& status)
    {
        if (!status)
            return "no end within its bound";
        if (WIFEXITED(*status))
            return "exit " + std::to_string(WEXITSTATUS(*status));
        if (WIFSIGNALED(*status))
            return "signal " + std::to_string(WTERMSIG(*status));
        return "status " + std::to_string(*status);
    }

private:
    bool running() const { return pid_ > 0 && !status_ && !lost_; }

    // Bytes read, 0 at the end of the pipe, -1 at the deadline or on an error.
    ssize_t readSome(char* into, size_t size, const QDeadlineTimer& deadline)
    {
        if (in_ < 0)
            return -1;
        for (;;) {
            pollfd fd{in_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return -1;
            const ssize_t n = ::read(in_, into, size);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    std::optional<int> reap(const QDeadlineTimer& deadline)
    {
        if (pid_ <= 0 || status_)
            return status_;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = status;
                return status_;
            }
            if (done < 0 && errno == ECHILD)
                lost_ = true;  // reaped elsewhere: its number may be another's now
            if ((done < 0 && errno != EINTR) || deadline.hasExpired())
                return std::nullopt;
            ::usleep(1000);
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    std::optional<int> status_;
    bool lost_ = false;
    std::string problem_;
};

}  // namespace palquin::testing
