// A writer killed at any moment leaves the file whole, as the old version or
// the new one, and the temporary file it leaves is removed by the next writer.

#include "profile/profile.h"
#include "support/child.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace palquin::profile::test {
namespace {

using palquin::testing::ChildProcess;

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
        // One thread here (the child checks), so the writer may run the
        // program's own code. It tells when its first write is done.
        ChildProcess writer([&](int started) {
            writeString(file, "date1", "date500U", b);
            // The first write is slower: the timing starts after it.
            (void)!::write(started, "x", 1);
            for (;;) {
                writeString(file, "date1", "date500U", a);
                writeString(file, "date1", "date500U", b);
            }
            return 0;
        });
        ASSERT_TRUE(writer.started()) << "round " << round << ": " << writer.problem();
        ASSERT_TRUE(writer.readByte())
            << "round " << round << ": the writer did not start its writes ("
            << ChildProcess::describe(writer.wait(0)) << ")";
        ::usleep(useconds_t(random.bounded(2 * twoWritesUs)));
        const auto killed = writer.stop();
        ASSERT_TRUE(killed) << "round " << round << ": the killed writer did not end";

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
