/*
 * Turns stored setting texts into checked values, writes values back as text, and decides which of
 * the window's values the close may store. The reading functions take a text already fetched and
 * touch no file, and each asserts that the setting is of its own kind. Only the range in the
 * setting decides whether a whole number is usable.
 */
#include "data/settings_table.h"

#include "data/ini.h"

#include <cassert>

namespace palquin::layout {

WholeSetting readWhole(const StoredSetting& setting, const QString& text)
{
    assert(setting.reading == Reading::Whole || setting.reading == Reading::CheckState);
    WholeSetting read;
    read.missing = text.isEmpty();
    read.number = parseWhole(text);
    // For a range of 0 to 2, "1" sets both number and value, while "5" sets number alone, so a
    // caller can tell out of range from unreadable.
    if (read.number && *read.number >= setting.least && *read.number <= setting.most)
        read.value = int(*read.number);
    return read;
}

std::optional<float> readTwips(const StoredSetting& setting, const QString& text)
{
    assert(setting.reading == Reading::Twips);
    (void)setting;
    return parseTwips(text);
}

int readChecked(const StoredSetting& setting, const QString& text)
{
    assert(setting.reading == Reading::CheckedIfOne);
    (void)setting;
    const auto number = parseTwips(text);
    return number && *number == 1.0f ? 1 : 0;
}

QString storedText(const StoredSetting& setting)
{
    return ini::ReadIni(setting.section, setting.key);
}

void writeWhole(const StoredSetting& setting, int value)
{
    ini::WriteIni(setting.section, setting.key, wholeText(value));
}

void writeStoredText(const StoredSetting& setting, const QString& text)
{
    ini::WriteIni(setting.section, setting.key, text);
}

bool closeWritesWindowValue(const StoredSetting& setting, const CloseState& state)
{
    switch (setting.written) {
        case WrittenBack::Always:
            return true;
        case WrittenBack::SizeBeforeHiding:
            return !state.hidden;
        // Only an absent text lets an unread list write its count: a stored "-1" is out of range
        // but not missing, so it stays.
        case WrittenBack::CountOnceRead:
            // A genre list that start-up never filled says nothing of the file:
            // the stored count stays, so a damaged key cannot hide every genre.
            return state.genresRead || readWhole(setting, storedText(setting)).missing;
        case WrittenBack::BySettingsWindow:
            return false;
    }
    return false;
}

WholeSetting storedKazu(const QString& section)
{
    // kKazuSetting supplies only the range, since the section differs by genre.
    return readWhole(kKazuSetting, ini::ReadIni(section, kKazu));
}

void writeKazu(const QString& section, int lastIndex)
{
    ini::WriteIni(section, kKazu, wholeText(lastIndex));
}

}  // namespace palquin::layout
