// What the data file needs as a file on disk: modes, refusals that leave it
// as it was, links, a cache that never hides another program's change, a
// failed write that leaves no trace, syncing in the order a power cut needs, and cleaning up after a killed
// writer.

#include "profile/profile.h"
#include "profile/replace_file.h"
#include "support/child.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace palquin::profile::test {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
    return st;
}

mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

// Runs `body` in a child process and returns its exit code: for what must
// not touch this process (limits, a fresh once-per-process state). A child
// that does not end within its bound is killed and fails the test.
int inChild(const std::function<int()>& body)
{
    palquin::testing::ChildProcess child([&](int) { return body(); });
    EXPECT_TRUE(child.started()) << child.problem();
    const std::optional<int> status = child.wait();
    EXPECT_TRUE(status) << "the child did not end within its bound";
    if (!status)
        return -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

TEST(FileSafety, ANewFileIsReadableByItsOwnerOnly)
{
    for (const mode_t mask : {0000, 0022, 0077, 0277}) {
        ScratchFolder folder;
        const QString file = folder.path("date.ini");
        const mode_t old = ::umask(mask);
        const bool ok = writeString(file, "S", "k", "v");
        ::umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(modeOf(file), 0600u) << "umask " << std::oct << mask;
        EXPECT_EQ(readBytes(file), "[S]\r\nk=v\r\n");
    }
}

TEST(FileSafety, AReplacedFileKeepsItsModeAndOwner)
{
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        ScratchFolder folder;
        const QString file = folder.path("date.ini");
        writeBytes(file, "[S]\r\nk=1\r\n");
        ASSERT_EQ(::chmod(native(file).constData(), mode), 0);
        ASSERT_TRUE(writeString(file, "S", "k", "2"));
        EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chown(native(file).constData(), 65534, 65534), 0);
    ASSERT_TRUE(writeString(file, "S", "k", "2"));
    EXPECT_EQ(statOf(file).st_uid, 65534u);
    EXPECT_EQ(statOf(file).st_gid, 65534u);
}

// Root passes every permission check, so the mode bits must refuse too.
TEST(FileSafety, AFileOrFolderWithoutWriteBitsIsLeftAlone)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(native(file).constData(), 0444), 0);
    EXPECT_FALSE(writeString(file, "S", "k", "2"));
    EXPECT_FALSE(writeString(file, "S", "new", "2"));
    EXPECT_EQ(readBytes(file), "[S]\r\nk=1\r\n");
    EXPECT_EQ(readString(file, "S", "k"), "1");  // reading still works

    ScratchFolder readOnly;
    const QString inside = readOnly.path("date.ini");
    writeBytes(inside, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(native(readOnly.path()).constData(), 0555), 0);
    EXPECT_FALSE(writeString(inside, "S", "k", "2"));
    EXPECT_FALSE(writeString(readOnly.path("other.ini"), "S", "k", "2"));
    EXPECT_EQ(readBytes(inside), "[S]\r\nk=1\r\n");
    EXPECT_EQ(readOnly.entries(), QStringList{"date.ini"});
    ::chmod(native(readOnly.path()).constData(), 0755);

    EXPECT_FALSE(writeString(folder.path("missing/date.ini"), "S", "k", "v"));
}

TEST(FileSafety, ADirectoryNamedLikeTheFileIsNeitherReadNorWritten)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    ASSERT_TRUE(QDir(folder.path()).mkdir("date.ini"));
    EXPECT_EQ(readString(file, "S", "k"), "");
    EXPECT_FALSE(writeString(file, "S", "k", "v"));
    EXPECT_TRUE(S_ISDIR(statOf(file).st_mode));
}

TEST(FileSafety, LinksAreReadAndWrittenThrough)
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    const QString target = elsewhere.path("real.ini");
    const QString link = folder.path("date.ini");
    writeBytes(target, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(native(target).constData(), 0640), 0);
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);

    EXPECT_EQ(readString(link, "S", "k"), "1");
    ASSERT_TRUE(writeString(link, "S", "k", "2"));
    ASSERT_TRUE(writeString(link, "T", "x", "3"));
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_EQ(readBytes(target), "[S]\r\nk=2\r\n[T]\r\nx=3\r\n");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(readString(link, "T", "x"), "3");
    EXPECT_EQ(folder.entries(), QStringList{"date.ini"});
    EXPECT_EQ(elsewhere.entries(), QStringList{"real.ini"});
}

TEST(FileSafety, ADanglingLinkReadsEmptyAndRefusesWrites)
{
    ScratchFolder folder;
    const QString link = folder.path("date.ini");
    const QString target = folder.path("gone.ini");
    ASSERT_EQ(::symlink("gone.ini", native(link).constData()), 0);
    EXPECT_EQ(readString(link, "S", "k"), "");
    EXPECT_FALSE(writeString(link, "S", "k", "v"));
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_FALSE(QFile::exists(target));
}

// Another program's change must show at the next read even when it keeps
// the size, comes in the same clock tick as our read, or puts the old times
// back. (Right after our own write the cache trusts what it wrote: a change
// in that same tick is not looked for.)
TEST(FileSafety, TheCacheSeesEveryChangeByAnotherProgram)
{
    const auto inPlace = [](const QString& file) {
        const int fd = ::open(native(file).constData(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "2", 1, 7), 1);
        ::close(fd);
    };
    const auto inPlaceKeepingTimes = [&](const QString& file) {
        const struct stat before = statOf(file);
        inPlace(file);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, native(file).constData(), times, 0), 0);
    };
    const auto renamedKeepingTimes = [](const QString& file) {
        const struct stat before = statOf(file);
        const QString other = file + ".new";
        writeBytes(other, "[S]\r\nk=2\r\n");
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, native(other).constData(), times, 0), 0);
        ASSERT_EQ(::rename(native(other).constData(), native(file).constData()), 0);
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
        bool oldFile;  // the file was last changed well before the read
    } cases[] = {
        {"in place, right after the read", inPlace, false},
        {"in place, times put back", inPlaceKeepingTimes, true},
        {"replaced, times put back", renamedKeepingTimes, true},
    };
    for (const auto& c : cases) {
        for (const bool ourWrite : {false, true}) {
            if (ourWrite && !c.oldFile)
                continue;
            ScratchFolder folder;
            const QString file = folder.path("date.ini");
            if (ourWrite)
                ASSERT_TRUE(writeString(file, "S", "k", "1"));
            else
                writeBytes(file, "[S]\r\nk=1\r\n");
            if (c.oldFile)
                ::usleep(100'000);
            ASSERT_EQ(readString(file, "S", "k"), "1") << c.what;
            ASSERT_EQ(readString(file, "S", "k"), "1") << c.what;  // now from the cache
            c.change(file);
            EXPECT_EQ(readString(file, "S", "k"), "2")
                << c.what << (ourWrite ? ", after our write" : "");
        }
    }
}

TEST(FileSafety, AFailedWriteLeavesTheFileAndNoTemporaryFile)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    const QByteArray before = "[S]\r\nk=" + QByteArray(6000, 'a') + "\r\n";
    writeBytes(file, before);
    // A size limit stands in for a full disk: the write fails halfway.
    const int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return writeString(file, "S", "k", QByteArray(6000, 'b')) ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the write should have failed";
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(folder.entries(), QStringList{"date.ini"});
}

TEST(FileSafety, ATemporaryFileOfADeadWriterIsRemovedByTheNextWrite)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");
    palquin::testing::ChildProcess writer([](int) { return 0; });
    ASSERT_TRUE(writer.started()) << writer.problem();
    ASSERT_TRUE(writer.wait());
    const pid_t dead = writer.pid();
    const QString stale = folder.path(QStringLiteral(".date.ini.tmp-%1-1f").arg(dead));
    const QString live = folder.path(QStringLiteral(".date.ini.tmp-%1-2e").arg(::getpid()));
    const QString unrelated = folder.path(".other.ini.tmp-1-3d");
    for (const QString& name : {stale, live, unrelated})
        writeBytes(name, "[S]\r\nk=half");

    // The child is the next writer; this process is still alive.
    EXPECT_EQ(inChild([&] { return writeString(file, "S", "k", "2") ? 0 : 1; }), 0);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(unrelated));
    EXPECT_EQ(readString(file, "S", "k"), "2");
}

// The order that makes a power cut harmless: the text on the disk before the
// name leads to it, the name on the disk before the write counts as done.
std::vector<std::string>& stepsSeen()
{
    static std::vector<std::string> seen;
    return seen;
}

TEST(FileSafety, TheNewTextIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    ScratchFolder folder;
    const ReplaceSteps real = replaceSteps();
    replaceSteps().syncFile = [](int fd) {
        return stepsSeen().push_back("sync file"), ::fsync(fd);
    };
    replaceSteps().rename = [](const char* from, const char* to) {
        return stepsSeen().push_back("rename"), ::rename(from, to);
    };
    replaceSteps().syncFolder = [](int fd) {
        return stepsSeen().push_back("sync folder"), ::fsync(fd);
    };
    const bool written = writeString(folder.path("date.ini"), "S", "k", "1");
    replaceSteps() = real;
    EXPECT_TRUE(written);
    EXPECT_EQ(stepsSeen(), (std::vector<std::string>{"sync file", "rename", "sync folder"}));
}

}  // namespace
}  // namespace palquin::profile::test
