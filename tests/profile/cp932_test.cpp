// The code page against Microsoft's full tables (tests/fixtures/cp932), and
// the sequences the tables cannot show: what a lead byte does to its
// neighbours.

#include "profile/cp932.h"
#include "test_support.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace palquin::profile::cp932 {
namespace {

// The rows of a table, its columns split at tabs; comments left out.
std::vector<QList<QByteArray>> tableRows(const char* name)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"),
               {QStringLiteral("-dc"), QStringLiteral(PALQUIN_FIXTURES "/cp932/") + name});
    EXPECT_TRUE(gzip.waitForFinished(60000));
    std::vector<QList<QByteArray>> rows;
    for (const QByteArray& line : gzip.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            rows.push_back(line.split('\t'));
    }
    return rows;
}

QString units(const QByteArray& hexUnits)
{
    QString text;
    for (const QByteArray& unit : hexUnits.split(' '))
        text += QChar(char16_t(unit.toUShort(nullptr, 16)));
    return text;
}

std::string hexOf(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        out += QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper().toStdString();
        out += ' ';
    }
    return out;
}

TEST(Cp932Table, DecodesEveryByteAndPairAsMicrosoftsTable)
{
    const auto rows = tableRows("m2w.tsv.gz");
    ASSERT_EQ(rows.size(), 256u + 128u * 256u);
    int wrong = 0;
    for (const auto& row : rows) {
        const QByteArray input = QByteArray::fromHex(row[0]);
        const QString expected = units(row[1]);  // flags 0: lenient
        const QString got = decode(input);
        if (got != expected && ++wrong <= 10)
            ADD_FAILURE() << row[0].toStdString() << ": " << hexOf(got) << "instead of "
                          << hexOf(expected);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Cp932Table, EncodesEveryBmpUnitAsMicrosoftsTableWithoutBestFit)
{
    const auto rows = tableRows("w2m.tsv.gz");
    ASSERT_EQ(rows.size(), 0x10000u - 0x800u);  // surrogates are not listed
    int wrong = 0;
    for (const auto& row : rows) {
        const QChar unit(char16_t(row[0].toUShort(nullptr, 16)));
        // WC_NO_BEST_FIT_CHARS, but for what Linux writes under other code points
        const QByteArray expected = QByteArray::fromHex(test::storedFor(unit.unicode(), row[3]));
        const QByteArray got = encode(QStringView(&unit, 1));
        if (got != expected && ++wrong <= 10)
            ADD_FAILURE() << "U+" << row[0].toStdString() << ": " << got.toHex().toStdString()
                          << " instead of " << expected.toHex().toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

// Written as typed on Linux, stored as Windows stores the same character;
// read exactly as Windows reads it.
TEST(Cp932, JapaneseAsLinuxTypesItIsStoredWhereWindowsHasIt)
{
    for (const test::TypedAlias& alias : test::kTypedAliases) {
        const QString typed(QChar(alias.typed));
        SCOPED_TRACE(hexOf(typed));
        EXPECT_EQ(encode(typed).toHex().toUpper(), QByteArray(alias.bytes));
        EXPECT_TRUE(isStorable(alias.typed));
        EXPECT_EQ(hexOf(decode(QByteArray::fromHex(alias.bytes))),
                  hexOf(QString(QChar(alias.readBack))));
        EXPECT_EQ(encode(QString(QChar(alias.readBack))).toHex().toUpper(),
                  QByteArray(alias.bytes));
    }
    EXPECT_FALSE(isStorable(0x00A5));
    EXPECT_TRUE(isStorable(u'?'));
}

TEST(Cp932, LeadBytesInsideText)
{
    using namespace std::string_literals;
    const struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"41 82", u"A\u30FB"},  // lone lead at the end
        {"82 00 41", u"\u30FB\u0000A"s},  // NUL is never swallowed
        {"82 0A 41", u"\u30FBA"},  // LF is
        {"85 40 82 A0", u"\u30FB\u3042"},  // unassigned pair: one U+30FB
        {"5C 7E 80 A0 FD FE FF", u"\\~\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"B1 82 A0 B1", u"\uFF71\u3042\uFF71"},  // katakana around a pair
    };
    for (const auto& c : cases) {
        const QString expected = QString::fromStdU16String(c.text);
        EXPECT_EQ(hexOf(decode(QByteArray::fromHex(c.bytes))), hexOf(expected)) << c.bytes;
    }
}

TEST(Cp932, UnmappableTextGivesOneQuestionMarkPerUnit)
{
    const struct {
        std::u16string text;
        const char* bytes;
    } cases[] = {
        {u"a\U0001F600b", "61 3F 3F 62"},  // a surrogate pair: two units
        {u"\u00E9\u00A5\u00A6", "3F 3F 3F"},  // best fit only, or none
        {u"\u3042\u0080\uF8F3", "82 A0 80 FF"},
        {std::u16string(1, char16_t(0xD800)), "3F"},  // a lone surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(QString::fromStdU16String(c.text)).toHex(' ').toUpper(),
                  QByteArray(c.bytes))
            << c.bytes;
    }
}

}  // namespace
}  // namespace palquin::profile::cp932
