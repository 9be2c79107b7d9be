#include "settings/genre_store.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"

namespace palquin::settings {

using ini::CopyIni;
using ini::ReadIni;
using ini::WriteIni;
namespace L = layout;

std::optional<int> readKazu(const QString& section) { return L::storedKazu(section).value; }

std::optional<int> readGenreCount()
{
    const auto user = L::readWhole(L::kUserSetting, L::storedText(L::kUserSetting));
    if (user.missing)
        return 0;
    return user.value;
}

void copyEntry(const QString& fromSection, int from, const QString& toSection, int to)
{
    copyEntries(fromSection, toSection, from, from, to - from);
}

void copyEntries(const QString& fromSection, const QString& toSection, int first, int last,
                 int offset)
{
    // Each key is read before it is written, and no key written is read
    // later in its entry's copy: a key at a time gives what reading an
    // entry's three keys first gives. One copy of them all lets the data
    // layer move them line by line.
    const int step = first <= last ? 1 : -1;
    QStringList from, to;
    for (int i = first; i != last + step; i += step) {
        for (auto key : kEntryKeys) {
            from << key(i);
            to << key(i + offset);
        }
    }
    CopyIni(fromSection, from, toSection, to);
}

GenreSlot numberedSlot(int g) { return {L::kSettei, L::genreNameKey(g), L::genreSection(g)}; }

GenreSlot holdingSlot() { return {L::kSave, L::kUser, L::kSave}; }

bool genreCopy(const GenreSlot& from, const GenreSlot& to)
{
    const QString kazuText = ReadIni(from.dataSection, L::kKazu);
    const QString name = ReadIni(from.nameSection, from.nameKey);
    const auto kazu = L::readWhole(L::kKazuSetting, kazuText).value;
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
    const QStringList entryKeys = keys.mid(0, count);
    CopyIni(from.dataSection, entryKeys, to.dataSection, entryKeys);
    return true;
}

}  // namespace palquin::settings
