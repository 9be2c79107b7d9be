// The number texts of the data file, both ways.

#include "data/layout.h"

#include <gtest/gtest.h>

#include <climits>

using namespace palquin::layout;

// Builds the section names, keys and number texts of the data file and reads the number texts
// back. The names are made twice, as text and as bytes, and both must agree for negative and
// extreme ints too. Twips go through single precision both ways, while whole numbers are read into
// 16 bits, with nothing returned for a text that does not fit.
TEST(Layout, NamesCarryTheirNumbers)
{
    EXPECT_EQ(genreSection(3), "date3");
    EXPECT_EQ(genreNameKey(12), "user12");
    EXPECT_EQ(entryNameKey(0), "date0");
    EXPECT_EQ(entryIdKey(0), "date0U");
    EXPECT_EQ(entryPassKey(10), "date10P");
    // Damaged counts reach the names too: every int is written as
    // QString::number writes it.
    for (const int n : {-1, -32768, 32767, INT_MIN, INT_MAX, 1000000}) {
        EXPECT_EQ(entryIdKey(n), "date" + QString::number(n) + "U");
        EXPECT_EQ(genreNameKey(n), "user" + QString::number(n));
    }
    // The code page 932 names, made apart, are the same names.
    for (const int n : {0, 7, -1, 32767, INT_MIN, INT_MAX}) {
        EXPECT_EQ(genreNameKeyBytes(n), genreNameKey(n).toLatin1());
        EXPECT_EQ(genreSectionBytes(n), genreSection(n).toLatin1());
        EXPECT_EQ(entryNameKeyBytes(n), entryNameKey(n).toLatin1());
        EXPECT_EQ(entryIdKeyBytes(n), entryIdKey(n).toLatin1());
        EXPECT_EQ(entryPassKeyBytes(n), entryPassKey(n).toLatin1());
    }
    // Entry keys count from 0 but genre keys from 1, so three entries end at date2 and two genres
    // at user2. A negative count gives an empty list.
    EXPECT_EQ(entryNameKeys(3), QStringList({"date0", "date1", "date2"}));
    EXPECT_EQ(genreNameKeys(2), QStringList({"user1", "user2"}));
    EXPECT_TRUE(entryNameKeys(-4).isEmpty());
}

TEST(Layout, TwipsAreSinglePrecisionText)
{
    // 2900 / 3 is written as 966.6667, and that text must read back as the very same float.
    const std::pair<float, const char*> cases[] = {
        {2775, "2775"}, {1234.5f, "1234.5"},       {-120, "-120"},
        {0, "0"},       {2900.0f / 3, "966.6667"}, {16777216, "16777216"},
    };
    for (const auto& [twips, text] : cases) {
        EXPECT_EQ(twipsText(twips), text);
        EXPECT_EQ(parseTwips(text), twips) << text;
    }
}

TEST(Layout, WholeNumbers)
{
    // A half goes to the even neighbour: 2.5 reads as 2 and 3.5 as 4.
    const std::pair<const char*, std::optional<qint16>> cases[] = {
        {"-1", -1},
        {"0", 0},
        {" 12 ", 12},
        {"2.5", 2},
        {"3.5", 4},
        {"32767", 32767},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"1e9", std::nullopt},
        {"", std::nullopt},
        {"two", std::nullopt},
        {"1x", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        // Digits alone are read without the number reader: the same answers.
        {"-0", 0},
        {"007", 7},
        {"-32768", -32768},
        {"+5", 5},
        {"-", std::nullopt},
        {"999999999", std::nullopt},
        {"0000000032767", 32767},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseWhole(text), value) << text;
    EXPECT_FALSE(parseTwips("").has_value());
    // 1e39 is beyond the largest float, about 3.4e38, and must give nothing rather than infinity.
    EXPECT_FALSE(parseTwips("1e39").has_value());
    EXPECT_EQ(wholeText(-1), "-1");
}
