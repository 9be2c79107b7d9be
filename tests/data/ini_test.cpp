// ReadIni and WriteIni: what goes in comes back, within the read limit.

#include "data/ini.h"
#include "data/layout.h"
#include "profile/replace_file.h"
#include "support/datafile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using palquin::ini::IniFolder;
using palquin::ini::ReadIni;
using palquin::ini::WriteIni;

TEST(Ini, TheFileLivesInTheProgramsFolder)
{
    palquin::testing::DataFolder data;
    EXPECT_TRUE(IniFolder().endsWith('/'));
    // The folder ends with its slash, so callers append a file name directly.
    EXPECT_EQ(IniFolder() + "date.ini", data.path());

    EXPECT_EQ(ReadIni("settei", "user"), "");
    // Reading a missing file gives an empty value and must not create the file.
    EXPECT_FALSE(data.exists());
    EXPECT_EQ(WriteIni("settei", "user", "0"), 1);
    // The first write creates the file and the section header, and ends each line with CR LF.
    EXPECT_EQ(data.bytes(), QByteArray("[settei]\r\nuser=0\r\n"));
}

TEST(Ini, ValuesComeBackAsWritten)
{
    palquin::testing::DataFolder data;
    // Values that a simple INI reader would alter: outer blanks and quotes that might be stripped,
    // and an equals sign or semicolon that might be taken for syntax.
    const QString values[] = {
        "plain",      "",       " leading", "trailing ",      "  ",    "'single'",
        "\"double\"", "\"open", "a=b ; c",  "全角　スペース", "\tTab",
    };
    int i = 0;
    for (const QString& value : values) {
        const QString key = palquin::layout::entryIdKey(i++);
        ASSERT_EQ(WriteIni("date1", key, value), 1) << qPrintable(value);
        EXPECT_EQ(ReadIni("date1", key), value);
    }
}

TEST(Ini, TextOutsideTheCodePageAndPastTheLimit)
{
    palquin::testing::DataFolder data;
    WriteIni("s", "emoji", QString::fromUtf8("a😀b"));
    // The emoji is two UTF-16 units, and each becomes a question mark of its own.
    EXPECT_EQ(ReadIni("s", "emoji"), "a??b");
    WriteIni("s", "yen", QString(QChar(0x00A5)));  // no look-alike is taken
    EXPECT_EQ(ReadIni("s", "yen"), "?");

    WriteIni("s", "ascii", QString(300, 'x'));
    EXPECT_EQ(ReadIni("s", "ascii"), QString(254, 'x'));
    WriteIni("s", "kana", QString(200, QChar(0x3042)));
    // A read returns at most 254 bytes. This kana takes two bytes in the code page, so 127 of them
    // fill the limit exactly.
    EXPECT_EQ(ReadIni("s", "kana"), QString(127, QChar(0x3042)));
    WriteIni("s", "odd", "x" + QString(150, QChar(0x3042)));
    // One byte for the x and 252 for 126 kana make 253. The next kana would end at byte 255, so it
    // is left out whole.
    EXPECT_EQ(ReadIni("s", "odd"), "x" + QString(126, QChar(0x3042)));  // never half a character
}

TEST(Ini, LineBreaksAreRefusedAndChangeNothing)
{
    palquin::testing::DataFolder data;
    WriteIni("s", "k", "before");
    const QByteArray before = data.bytes();
    // Written as it stands, this value would end its own line and add a second [settei] section
    // with user=99. The result 0 means refused, where 1 means written.
    EXPECT_EQ(WriteIni("s", "k", "a\r\n[settei]\r\nuser=99"), 0);
    // A line break in the key would split the line just as well, so keys are checked too.
    EXPECT_EQ(WriteIni("s", "k\n", "v"), 0);
    EXPECT_EQ(data.bytes(), before);
}

// What the user is told of a failed save names what is wrong: a dangling
// link was once reported as a disk error.
TEST(Ini, AFailedSaveSaysWhy)
{
    using palquin::profile::replaceSteps;
    // Each starts from a date.ini that holds a value, in a folder of ours.
    const struct {
        const char* what;
        void (*make)(const char* folder, const char* file);
        // Null where deleting the temporary folder is enough. It is needed where the change would
        // block that deletion or, like the replaced write step, reach into later cases.
        void (*undo)(const char* folder);
        QString reason;
    } situations[] = {
        {"a link to nothing",
         [](const char*, const char* file) { ::unlink(file), ::symlink("gone.ini", file); },
         nullptr,
         QStringLiteral(
             "date.ini はリンクで、その先のファイルがありません。リンクを直すか取り除いてから、もう一度操作してください。")},
        {"a link to itself",
         [](const char*, const char* file) { ::unlink(file), ::symlink("date.ini", file); },
         nullptr,
         QStringLiteral(
             "date.ini がファイルではありません。その名前のものを別の名前に変えてから、もう一度操作してください。")},
        {"a folder", [](const char*, const char* file) { ::unlink(file), ::mkdir(file, 0700); },
         nullptr,
         QStringLiteral(
             "date.ini がファイルではありません。その名前のものを別の名前に変えてから、もう一度操作してください。")},
        {"a folder that may not be written",
         [](const char* folder, const char*) { ::chmod(folder, 0500); },
         [](const char* folder) { ::chmod(folder, 0700); },
         QStringLiteral(
             "date.ini のあるフォルダーに書き込めません。フォルダーを自分が書き込めるようにしてから、もう一度操作してください。")},
        {"a file that may not be written",
         [](const char*, const char* file) { ::chmod(file, 0400); }, nullptr,
         QStringLiteral(
             "date.ini に書き込む権限がありません。自分が書き込めるようにしてから（chmod u+w date.ini）、もう一度操作してください。")},
        {"a full disk",
         [](const char*, const char*) {
             // Fails the way writev does, with -1 and errno set, so a full disk is tested without
             // filling one.
             replaceSteps().write = [](int, const iovec*, int) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         [](const char*) { replaceSteps().write = ::writev; },
         QStringLiteral("ディスクがいっぱいです。空きを作ってから、もう一度操作してください。")},
    };
    for (const auto& s : situations) {
        SCOPED_TRACE(s.what);
        // A new folder for each case, so no link, directory or file mode is left over from the one
        // before.
        palquin::testing::DataFolder data;
        data.write({"[s]", "k=1"});
        const QByteArray folder = QFile::encodeName(data.dir.path());
        s.make(folder.constData(), QFile::encodeName(data.path()).constData());
        int error = 0;
        {
            palquin::ini::Action action;
            WriteIni("s", "k", "2");
            // The failure is read from the action, which covers the write made while it is open;
            // the result of WriteIni itself is not looked at.
            error = action.finish();
        }
        // Undone before the checks and before the DataFolder goes out of scope, which could not
        // empty a folder that is still read-only.
        if (s.undo)
            s.undo(folder.constData());
        EXPECT_NE(error, 0);
        // section('\n', 1) drops the first line of the message, so only the reason after it is
        // compared.
        EXPECT_EQ(palquin::ini::saveFailureMessage(error).section('\n', 1).toStdString(),
                  s.reason.toStdString());
    }
}
