// What each stored setting makes of the texts a data file may hold: which
// are damaged, and what the valid ones read as.

#include "data/settings_table.h"

#include <gtest/gtest.h>

#include <optional>

using namespace palquin::layout;

namespace {

// The value a setting reads from a text, nothing when the text is damaged.
std::optional<double> valueOf(const StoredSetting& setting, const QString& text)
{
    switch (setting.reading) {
        case Reading::Whole:
        case Reading::CheckState:
            if (const auto value = readWhole(setting, text).value)
                return *value;
            return std::nullopt;
        case Reading::Twips:
            if (const auto twips = readTwips(setting, text))
                return *twips;
            return std::nullopt;
        case Reading::CheckedIfOne:
            return readChecked(setting, text);
    }
    return std::nullopt;
}

}  // namespace

TEST(SettingsTable, DamagedAndValidTexts)
{
    struct Case {
        const StoredSetting& setting;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        // A check box takes only its three states.
        {kJidouSetting, "0", 0},
        {kJidouSetting, "1", 1},
        {kJidouSetting, "2", 2},
        {kJidouSetting, " 1.4 ", 1},
        {kJidouSetting, "3", std::nullopt},
        {kJidouSetting, "-1", std::nullopt},
        {kJidouSetting, "", std::nullopt},
        {kJidouSetting, "yes", std::nullopt},
        // A genre count from none to a full list.
        {kUserSetting, "0", 0},
        {kUserSetting, "32767", 32767},
        {kUserSetting, "2.5", 2},
        {kUserSetting, "-1", std::nullopt},
        {kUserSetting, "32768", std::nullopt},
        {kUserSetting, "", std::nullopt},
        {kUserSetting, "3 genres", std::nullopt},
        // A position: any 16-bit number; the load puts one beyond the list right.
        {kSyokiSetting, "-1", -1},
        {kSyokiSetting, "-32768", -32768},
        {kSyokiSetting, "99", 99},
        {kSyokiSetting, "32768", std::nullopt},
        {kSyokiSetting, "", std::nullopt},
        // Places and sizes: any finite single-precision number.
        {kLeftSetting, "-120", -120},
        {kTopSetting, "1234.5", 1234.5},
        {kWidthSetting, "1e30", 1e30f},
        {kHeightSetting, "1e39", std::nullopt},
        {kLeftSetting, "inf", std::nullopt},
        {kTopSetting, "nan", std::nullopt},
        {kWidthSetting, "", std::nullopt},
        {kHeightSetting, "wide", std::nullopt},
        // On top: exactly one checks it; nothing else is damaged.
        {kTemaeSetting, "1", 1},
        {kTemaeSetting, "1.0", 1},
        {kTemaeSetting, "2", 0},
        {kTemaeSetting, "0.5", 0},
        {kTemaeSetting, "", 0},
        {kTemaeSetting, "on", 0},
        // A last index: -1 for none, up to one below a full list.
        {kKazuSetting, "-1", -1},
        {kKazuSetting, "0", 0},
        {kKazuSetting, "32766", 32766},
        {kKazuSetting, "-2", std::nullopt},
        {kKazuSetting, "32767", std::nullopt},
        {kKazuSetting, "", std::nullopt},
        {kKazuSetting, "x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(c.setting, c.text), c.value)
            << c.setting.key.toStdString() << " \"" << c.text << '"';
}

TEST(SettingsTable, WholeNumbersKeepWhatTheRangeRefuses)
{
    // The main window lists 0 to any whole `kazu`; only the settings window
    // refuses one out of range. A first start's missing count is told apart
    // from a damaged one.
    const auto full = readWhole(kKazuSetting, "32767");
    EXPECT_EQ(full.number, 32767);
    EXPECT_FALSE(full.value.has_value());
    EXPECT_FALSE(full.missing);

    const auto missing = readWhole(kUserSetting, "");
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.number.has_value());
    const auto blank = readWhole(kUserSetting, " ");
    EXPECT_FALSE(blank.missing);
    EXPECT_FALSE(blank.value.has_value());
}

TEST(SettingsTable, WhatTheCloseWritesFromTheWindow)
{
    // The count with genres unread depends on the file; the main window's
    // tests cover it.
    struct Case {
        const StoredSetting& setting;
        CloseState state;
        bool writesWindowValue;
    };
    const Case cases[] = {
        {kLeftSetting, {true, false}, true},   {kTemaeSetting, {true, false}, true},
        {kSyokiSetting, {false, false}, true}, {kJidouSetting, {false, false}, true},
        {kWidthSetting, {false, true}, true},  {kHeightSetting, {true, true}, false},
        {kUserSetting, {true, true}, true},    {kKazuSetting, {false, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(closeWritesWindowValue(c.setting, c.state), c.writesWindowValue)
            << c.setting.key.toStdString() << " hidden " << c.state.hidden;
}
