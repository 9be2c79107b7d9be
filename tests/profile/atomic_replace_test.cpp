// A writer killed at any moment leaves the file whole, as the old version or
// the new one, and the temporary file it leaves is removed by the next writer.

#include "profile/profile.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace palquin::profile::test {
namespace {

int temporaryFiles(const ScratchFolder& folder)
{
    return int(folder.entries().filter(QStringLiteral(".date.ini.tmp-")).size());
}

TEST(AtomicReplace, AKilledWriterLeavesTheOldOrTheNewFile)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    // Big enough (some 150 KB) that a kill often lands inside a write.
    QByteArray text = "[date1]\r\nkazu=2999\r\n";
    for (int i = 0; i < 1000; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "date" + n + "=site " + n + "\r\n";
        text += "date" + n + "U=user" + n + "@example.org\r\n";
        text += "date" + n + "P=" + QByteArray(100, 'p') + "\r\n";
    }
    writeBytes(file, text);
    const QByteArray a(40, 'a');
    const QByteArray b(57, 'b');  // another size too
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(writeString(file, "date1", "date500U", b));
    const QByteArray versionB = readBytes(file);
    ASSERT_TRUE(writeString(file, "date1", "date500U", a));
    const QByteArray versionA = readBytes(file);
    // Kills are spread over two writes' time, whatever this build's speed.
    const int twoWritesUs = int(timer.nsecsElapsed() / 1000) + 1;

    QRandomGenerator random(1234);
    int leftovers = 0;
    for (int round = 0; round < 300; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            writeString(file, "date1", "date500U", b);
            // The first write is slower: the timing starts after it.
            (void)!::write(started[1], "x", 1);
            for (;;) {
                writeString(file, "date1", "date500U", a);
                writeString(file, "date1", "date500U", b);
            }
        }
        char ready;
        ASSERT_EQ(::read(started[0], &ready, 1), 1);
        ::close(started[0]);
        ::close(started[1]);
        ::usleep(useconds_t(random.bounded(2 * twoWritesUs)));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const QByteArray now = readBytes(file);
        ASSERT_TRUE(now == versionA || now == versionB)
            << "round " << round << ": a file of " << now.size() << " bytes";
        const int temporaries = temporaryFiles(folder);
        ASSERT_LE(temporaries, 1) << "round " << round;
        leftovers += temporaries;
    }
    EXPECT_GT(leftovers, 0) << "no kill landed inside a write: the test proved nothing";

    ASSERT_TRUE(writeString(file, "date1", "date500U", "c"));
    EXPECT_EQ(temporaryFiles(folder), 0);
    EXPECT_EQ(readString(file, "date1", "date500U"), "c");
    EXPECT_EQ(readString(file, "date1", "date999P"), QByteArray(100, 'p'));
}

}  // namespace
}  // namespace palquin::profile::test
