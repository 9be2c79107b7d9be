#include "settings/genre_store.h"

#include "data/ini.h"
#include "data/layout.h"

namespace palquin::settings {

using ini::CopyIni;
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

void copyEntry(const QString& fromSection, int from, const QString& toSection, int to)
{
    // Each key is read before it is written, and no key written is read
    // afterwards: one at a time gives what reading all three first gives.
    for (auto key : kEntryKeys)
        WriteIni(toSection, key(to), ReadIni(fromSection, key(from)));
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
    // The entries as one copy: line by line where the sections are regular.
    // The names are made once: a renumbering copies many genres.
    static QStringList keys;
    const int count = (*kazu + 1) * int(std::size(kEntryKeys));
    for (int i = int(keys.size()) / int(std::size(kEntryKeys)); i <= *kazu; ++i) {
        for (auto key : kEntryKeys)
            keys << key(i);
    }
    CopyIni(from.dataSection, to.dataSection, keys.mid(0, count));
    return true;
}

}  // namespace palquin::settings
