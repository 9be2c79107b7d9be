// ReadIni and WriteIni: what goes in comes back, within the read limit.

#include "data/ini.h"
#include "data/layout.h"
#include "support/datafile.h"

#include <gtest/gtest.h>

using palquin::ini::IniFolder;
using palquin::ini::ReadIni;
using palquin::ini::WriteIni;

TEST(Ini, TheFileLivesInTheProgramsFolder)
{
    palquin::testing::DataFolder data;
    EXPECT_TRUE(IniFolder().endsWith('/'));
    EXPECT_EQ(IniFolder() + "date.ini", data.path());

    EXPECT_EQ(ReadIni("settei", "user"), "");
    EXPECT_FALSE(data.exists());
    EXPECT_EQ(WriteIni("settei", "user", "0"), 1);
    EXPECT_EQ(data.bytes(), QByteArray("[settei]\r\nuser=0\r\n"));
}

TEST(Ini, ValuesComeBackAsWritten)
{
    palquin::testing::DataFolder data;
    const QString values[] = {
        "plain", "", " leading", "trailing ", "  ", "'single'", "\"double\"", "\"open",
        "a=b ; c", "全角　スペース", "\tTab",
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
    EXPECT_EQ(ReadIni("s", "emoji"), "a??b");
    WriteIni("s", "wave", QString(QChar(0x301C)));  // no look-alike is taken
    EXPECT_EQ(ReadIni("s", "wave"), "?");

    WriteIni("s", "ascii", QString(300, 'x'));
    EXPECT_EQ(ReadIni("s", "ascii"), QString(254, 'x'));
    WriteIni("s", "kana", QString(200, QChar(0x3042)));
    EXPECT_EQ(ReadIni("s", "kana"), QString(127, QChar(0x3042)));
    WriteIni("s", "odd", "x" + QString(150, QChar(0x3042)));
    EXPECT_EQ(ReadIni("s", "odd"), "x" + QString(126, QChar(0x3042)));  // never half a character
}

TEST(Ini, LineBreaksAreRefusedAndChangeNothing)
{
    palquin::testing::DataFolder data;
    WriteIni("s", "k", "before");
    const QByteArray before = data.bytes();
    EXPECT_EQ(WriteIni("s", "k", "a\r\n[settei]\r\nuser=99"), 0);
    EXPECT_EQ(WriteIni("s", "k\n", "v"), 0);
    EXPECT_EQ(data.bytes(), before);
}
