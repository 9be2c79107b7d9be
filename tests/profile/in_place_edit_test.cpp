// Writes change one place of the file and keep every other byte, however
// the file is laid out; the index kept between calls stays true to the file.

#include "profile/profile.h"
#include "test_support.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace palquin::profile::test {
namespace {

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

// Hand-edited: a head comment, LF and CR-only endings, tabs and ^Z as blanks,
// a NUL, a lone lead byte swallowing a CR, a non-canonical pair, blank lines,
// a duplicate section and no final newline.
constexpr char kOddText[] =
    "; head\n"
    "\n"
    "[Main]\r"
    "  \tKey\t=  old ; not a comment\x1A\n"
    "z=a\0b\r\n"
    "lead=\x82\r\n"
    "nec=\x87\x90\n"
    "; about Main\n"
    "\n\n"
    "[Other]\n"
    "x = \"q\" \n"
    "[main]\n"
    "only2=x\n"
    "[Last]\n"
    "end=9";
const QByteArray kOdd(kOddText, sizeof kOddText - 1);

TEST(InPlaceEdit, ChangesOnePlaceAndKeepsEveryOtherByte)
{
    const QByteArray& odd = kOdd;
    const struct {
        const char* what;
        QByteArray section, key, value;
        QByteArray before, after;  // the one change: `before` in kOdd becomes `after`
    } cases[] = {
        {"an existing key: its line only", "MAIN", "key", "new",
         "  \tKey\t=  old ; not a comment\x1A", "Key=new"},
        {"a value's leading blanks go, trailing ones stay", "Main", "Key", " \t v  ",
         "  \tKey\t=  old ; not a comment\x1A", "Key=v  "},
        {"a line with a lead byte that took its CR", "Main", "lead", "1", "lead=\x82\r", "lead=1"},
        {"a new key after the section's last line", "Main", "fresh", "1", "; about Main\n",
         "; about Main\nfresh=1\r\n"},
        {"a key found only in a duplicate section", "Main", "only2", "y", "; about Main\n",
         "; about Main\nonly2=y\r\n"},
        {"a new key in the last section, without final newline", "last", "k", "v", "end=9",
         "end=9\r\nk=v\r\n"},
        {"a new section, without final newline", "New", "k", "v", "end=9",
         "end=9\r\n[New]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const QString file = folder.path("date.ini");
        writeBytes(file, odd);
        ASSERT_TRUE(writeString(file, c.section, c.key, c.value)) << c.what;
        QByteArray expected = odd;
        ASSERT_EQ(expected.count(c.before), 1) << c.what;
        expected.replace(c.before, c.after);
        EXPECT_EQ(shown(readBytes(file)), shown(expected)) << c.what;
    }
}

TEST(InPlaceEdit, TheValueAKeyHasLeavesTheFileUntouched)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    const QByteArray& odd = kOdd;
    writeBytes(file, odd);
    const ino_t before = inodeOf(file);
    EXPECT_TRUE(writeString(file, "main", "KEY", "  old ; not a comment"));
    EXPECT_TRUE(writeString(file, "Other", "x", "\"q\""));
    EXPECT_EQ(inodeOf(file), before);  // not even replaced
    EXPECT_EQ(readBytes(file), odd);
}

QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

TEST(InPlaceEdit, AUtf16FileStaysUtf16)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "\xFF\xFE" + utf16(u"[S]\r\nk=\u3042\r\n\r\n[T]\nx=1"_qs));
    ASSERT_TRUE(writeString(file, "S", "k", "\x82\xA2"));  // い
    ASSERT_TRUE(writeString(file, "S", "k2", "\x82\xA4"));  // う
    ASSERT_TRUE(writeString(file, "U", "y", "\x82\xA6"));  // え
    const QString after = u"[S]\r\nk=\u3044\r\nk2=\u3046\r\n\r\n[T]\nx=1\r\n[U]\r\ny=\u3048\r\n"_qs;
    EXPECT_EQ(shown(readBytes(file)), shown("\xFF\xFE" + utf16(after)));
    EXPECT_EQ(readString(file, "S", "k2"), "\x82\xA4");
}

TEST(InPlaceEdit, RefusesLineBreaksAndNulInNamesAndValues)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");
    const ino_t before = inodeOf(file);
    for (const char* bad : {"a\rb", "a\nb", "\r\n"}) {
        EXPECT_FALSE(writeString(file, "S", "k", bad)) << shown(bad);
        EXPECT_FALSE(writeString(file, "S", bad, "v")) << shown(bad);
        EXPECT_FALSE(writeString(file, bad, "k", "v")) << shown(bad);
    }
    EXPECT_FALSE(writeString(file, "S", "k", QByteArray("a\0b", 3)));
    EXPECT_FALSE(writeString(file, "S", QByteArray("k\0", 2), "v"));
    EXPECT_EQ(inodeOf(file), before);
    EXPECT_EQ(readBytes(file), "[S]\r\nk=1\r\n");
}

// The index is kept up to date after each write instead of parsing the file
// again. Each write is also made on a copy under a new name, which is parsed
// afresh; both must give the same bytes, and a fresh parse of the result must
// read the same as the kept index.
TEST(InPlaceEdit, KeptIndexAgreesWithAFreshParse)
{
    ScratchFolder folder;
    const QString warm = folder.path("warm.ini");
    writeBytes(warm, "; c\n[a]\r\nk0=x\r\n\r\n[b]\nk1=y\n[A]\nk2=dup\n[c]\r\nk3=z");

    QRandomGenerator random(7);
    const QList<QByteArray> sections = {"a", "B", "c", "d", "e"};
    QList<QByteArray> keys;
    for (int i = 0; i < 8; ++i)
        keys << "k" + QByteArray::number(i);
    for (int round = 0; round < 300; ++round) {
        const QByteArray section = sections[random.bounded(sections.size())];
        const QByteArray key = keys[random.bounded(keys.size())];
        const QByteArray value = QByteArray(random.bounded(1, 40), char('a' + round % 26));
        const QString cold = folder.path(QStringLiteral("cold-%1.ini").arg(round));
        writeBytes(cold, readBytes(warm));
        ASSERT_TRUE(writeString(warm, section, key, value));
        ASSERT_TRUE(writeString(cold, section, key, value));
        ASSERT_EQ(shown(readBytes(warm)), shown(readBytes(cold))) << "round " << round;

        const QString fresh = folder.path(QStringLiteral("fresh-%1.ini").arg(round));
        writeBytes(fresh, readBytes(warm));
        for (const QByteArray& s : sections)
            for (const QByteArray& k : keys)
                ASSERT_EQ(readString(warm, s, k), readString(fresh, s, k))
                    << "round " << round << " [" << s.constData() << "] " << k.constData();
    }
}

}  // namespace
}  // namespace palquin::profile::test
