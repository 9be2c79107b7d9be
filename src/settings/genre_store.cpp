#include "settings/genre_store.h"

#include "data/ini.h"
#include "data/layout.h"

namespace palquin::settings {

using ini::ReadIni;
using ini::WriteIni;
namespace L = layout;

std::optional<int> parseKazu(const QString& text)
{
    const auto kazu = L::parseWhole(text);
    if (!kazu || *kazu < -1 || *kazu > kMaxItems - 1)
        return std::nullopt;
    return int(*kazu);
}

std::optional<int> readKazu(const QString& section) { return parseKazu(ReadIni(section, L::kKazu)); }

std::optional<int> readGenreCount()
{
    const QString text = ReadIni(L::kSettei, L::kUser);
    if (text.isEmpty())
        return 0;
    const auto user = L::parseWhole(text);
    if (!user || *user < 0)
        return std::nullopt;
    return int(*user);
}

GenreSlot numberedSlot(int g) { return {L::kSettei, L::genreNameKey(g), L::genreSection(g)}; }

GenreSlot holdingSlot() { return {L::kSave, L::kUser, L::kSave}; }

bool genreCopy(const GenreSlot& from, const GenreSlot& to)
{
    const QString kazuText = ReadIni(from.dataSection, L::kKazu);
    const QString name = ReadIni(from.nameSection, from.nameKey);
    const auto kazu = parseKazu(kazuText);
    if (!kazu)
        return false;
    WriteIni(to.nameSection, to.nameKey, name);
    WriteIni(to.dataSection, L::kKazu, kazuText);
    for (int i = 0; i <= *kazu; ++i) {
        const QString entryName = ReadIni(from.dataSection, L::entryNameKey(i));
        const QString id = ReadIni(from.dataSection, L::entryIdKey(i));
        const QString storedPass = ReadIni(from.dataSection, L::entryPassKey(i));
        WriteIni(to.dataSection, L::entryNameKey(i), entryName);
        WriteIni(to.dataSection, L::entryIdKey(i), id);
        WriteIni(to.dataSection, L::entryPassKey(i), storedPass);
    }
    return true;
}

}  // namespace palquin::settings
