// A file parsed whole at once: its lines split a block of bytes at a time
// and its sections found by their headers' bytes must give what the walk
// line by line and the decoded grammar give, on the odd files where the
// two ways part (a lead byte before a line break, a block's edge inside a
// character or a CR LF, headers with blanks, case, other characters).

#include "profile/cp932.h"
#include "profile/document.h"
#include "profile/ini_text.h"
#include "profile/lookup.h"

#include <gtest/gtest.h>

namespace palquin::profile::test {
namespace {

// The lines as findLineEnd and lineBreakLength give them, one after the other.
std::vector<LineSpan> walkedLines(QByteArrayView bytes, FileEncoding encoding)
{
    std::vector<LineSpan> lines;
    const qsizetype end = textEnd(bytes, encoding);
    for (qsizetype at = textBegin(bytes, encoding); at < end;) {
        const qsizetype lineEnd = findLineEnd(bytes, at, encoding);
        lines.push_back({at, lineEnd});
        at = lineEnd + lineBreakLength(bytes, lineEnd, encoding);
    }
    return lines;
}

TEST(Parse, SplitsLinesAsTheWalkDoes)
{
    const QByteArray texts[] = {
        "",
        "\r\n",
        "a\rb\nc\r\n\r\nd",
        "\n\r",
        "x\x82\ny\r\n",  // the lead byte takes the LF: one line
        "x\x82\r\ny\r\n",  // it takes the CR; the LF ends the line
        "\x82\x82\n",  // a character, then a break
        "\x82\x82\x82\nz",  // two lead bytes pair; the third takes the LF
        "\x83\x57\x83\x8B\r\n",  // a name ending in a character whose second byte is a lead byte's
        "\xE0\xFC\xFC\n\xFC\n",
        QByteArrayLiteral("\x82\0\n"),  // NUL is no second byte
        "\x80\n\xA0\n\xFD\r",  // single bytes above 7F
        "tail\x82",  // a lead byte with nothing after it
        "\x82\n\x82\n\x82\n\x82\n\x82\n\x82\n\x82\n\x82\n\x82\n\x82\n",
        QByteArrayLiteral("\xFF\xFE"
                          "a\0\r\0b\0\n\0\x82\0"
                          "\x01"),  // UTF-16, a stray byte
        QByteArray(40, 'k') + "=v\r\n" + QByteArray(33, '\x82') + "\n" + QByteArray(20, '\x81'),
        QByteArray(71, '\x82') + "\n" + QByteArray(64, '\x82') + "\r\n\x82\r",
    };
    for (const QByteArray& text : texts) {
        // Every text at each place across a block of 64 bytes and the next.
        for (int shift = 0; shift < 130; ++shift) {
            const QByteArray bytes =
                text.startsWith("\xFF\xFE") ? text : QByteArray(shift, 'a') + text;
            const FileEncoding encoding = detectEncoding(bytes);
            const std::vector<LineSpan> split = splitLines(bytes, encoding);
            const std::vector<LineSpan> walked = walkedLines(bytes, encoding);
            ASSERT_EQ(split.size(), walked.size()) << bytes.toHex().constData();
            for (size_t i = 0; i < split.size(); ++i) {
                EXPECT_EQ(split[i].begin, walked[i].begin) << bytes.toHex().constData();
                EXPECT_EQ(split[i].end, walked[i].end) << bytes.toHex().constData();
            }
        }
    }
}

TEST(Parse, FindsSectionsByTheirDecodedNames)
{
    const struct {
        QByteArray file;
        QByteArray section;  // as asked for
        QByteArray expected;  // the value of k
    } cases[] = {
        {"[ Ab ]\r\nk=1\r\n", "aB", "1"},
        {"[ab]\r\nj=1\r\n[AB]\r\nk=2\r\n", "ab", ""},  // the first of a name wins
        {"[x]\r\nk=1\r\n[X\t]\r\nk=2\r\n", " X ", "1"},
        {"[a]b]\r\nk=1\r\n", "a]b", "1"},  // the last ']' closes it
        {"[a] c\r\nk=1\r\n", "a", "1"},
        {"[\x82\xA0]\r\nk=3\r\n", "\x82\xA0", "3"},
        {"[\x82\xA0]\r\nk=3\r\n[\x82\xA0 ]\r\nk=4\r\n", "\x82\xA0", "3"},
        {"[\x82\x60]\r\nk=5\r\n", "\x82\x81", ""},  // full-width letters keep their case
        {"  [s]\r\nk=6\r\n", "s", "6"},  // blanks before the header
        {QByteArrayLiteral("[a\0b]\r\nk=7\r\n"), "a", ""},  // the NUL ends the line: no header
        {"k=0\r\n[]\r\nk=1\r\n", "", "0"},  // the keys before any header come first
        {"[]\r\nk=1\r\n", "", "1"},
        {"[s]\r\nk=8\r\n", "t", ""},
        {QByteArrayLiteral("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0"
                           "9\0"),
         "s", "9"},
    };
    for (const auto& c : cases) {
        const Document document(c.file);
        EXPECT_EQ(readValue(document, foldName(c.section), "k", 255), c.expected)
            << c.file.toHex().constData() << " [" << c.section.constData() << "]";
    }
}

TEST(Parse, FindsEachOfManySections)
{
    // Enough sections for the index to grow several times, each name twice
    // in other cases, the first kept.
    QByteArray file;
    for (int i = 0; i < 300; ++i)
        file += "[Date" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < 300; ++i)
        file += "[DATE" + QByteArray::number(i) + "]\r\nk=x\r\n";
    const Document document(file);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(readValue(document, foldName("date" + QByteArray::number(i)), "k", 255),
                  QByteArray::number(i));
    EXPECT_EQ(document.findSection(foldName(QByteArrayView("date300"))), -1);
}

TEST(Parse, ListsNamesAsEachIsRead)
{
    // Values a list's names may hold, each read with the list's keys: the
    // names taken as they are stored must be what reading each one gives.
    const QByteArray values[] = {
        "",
        "plain",
        " lead",
        "trail ",
        "\x82\xA0 ",  // a blank after a double-byte character
        "'q'",
        "\"q\"",
        "'q\"",
        "\x82\xA0",
        "\x82\x20",  // a lead byte before a blank: no character of the table
        "\xED\x40",  // a character that is stored under another code
        "\xB1\x80\xA0\xFD",  // single bytes above 7F
        "end\x82",  // a lead byte with nothing after it
        QByteArrayLiteral("a\0b"),
        QByteArray(254, 'x'),
        QByteArray(255, 'x'),
        QByteArray(126, '\x82') + "\xA0\xA0",
        "\x81\x60",  // the wave dash as Windows stores it
    };
    QByteArray file = "[s]\r\n";
    QList<QByteArray> keys;
    for (qsizetype j = 0; j < qsizetype(std::size(values)); ++j) {
        keys << "date" + QByteArray::number(j);
        file += keys.back() + "=" + values[j] + "\r\n";
    }
    // Keys out of the file's order, asked twice, spelled in another case or
    // with blanks in the file, given before their first line.
    file += "DATE1=first\r\ndate1=second\r\ndate100 =spaced\r\nx=\r\ndate101=\x82\xA0\r\n";
    keys << "date101"
         << "date100"
         << "Date1"
         << "date100"
         << "missing"
         << "date101";
    const Document document(file);
    // The first list walks the section; the ones after find it indexed.
    for (const int limit : {254, 4, 254}) {
        QList<bool> cut;
        const QStringList texts = readTexts(document, foldName("s"), keys, limit, &cut);
        for (qsizetype j = 0; j < keys.size(); ++j) {
            const QByteArray read = readValue(document, foldName("s"), keys[j], limit + 3);
            EXPECT_EQ(texts[j], cp932::decode(cutToWholeCharacters(read, limit)))
                << keys[j].constData() << " at " << limit;
            EXPECT_EQ(cut[j], read.size() > limit) << keys[j].constData();
        }
    }
}

}  // namespace
}  // namespace palquin::profile::test
