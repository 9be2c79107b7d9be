#include "settings/genre_store.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"

#include <algorithm>
#include <iterator>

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

namespace {

// The keys of entries 0 to `last`, kEntryKeys of each in turn. Made once and
// kept: a copy passes the same names again, which the data layer then knows
// without encoding them anew.
const QStringList& entryKeysUpTo(int last)
{
    static QStringList keys;
    const int perEntry = int(std::size(kEntryKeys));
    for (int i = int(keys.size()) / perEntry; i <= last; ++i) {
        for (auto key : kEntryKeys)
            keys << key(i);
    }
    return keys;
}

}  // namespace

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
    const int perEntry = int(std::size(kEntryKeys));
    const int count = (last - first) * step + 1;
    const QStringList& keys = entryKeysUpTo(std::max({first, last, first + offset, last + offset}));
    // Key k of entry i; an index below 0 has no place in the kept list.
    const auto key = [&](int k, int i) { return i >= 0 ? keys[i * perEntry + k] : kEntryKeys[k](i); };
    QStringList from, to;
    from.reserve(count * perEntry);
    to.reserve(count * perEntry);
    for (int i = first; i != last + step; i += step) {
        for (int k = 0; k < perEntry; ++k) {
            from << key(k, i);
            to << key(k, i + offset);
        }
    }
    CopyIni(fromSection, from, toSection, to);
}

GenreSlot numberedSlot(int g) { return {L::kSettei, L::genreNameKey(g), L::genreSection(g)}; }

GenreSlot holdingSlot() { return {L::kSave, L::kUser, L::kSave}; }

bool genreCopy(const GenreSlot& from, const GenreSlot& to)
{
    const QString kazuText = ReadIni(from.dataSection, L::kKazu);
    const auto kazu = L::readWhole(L::kKazuSetting, kazuText).value;
    if (!kazu)
        return false;
    // The name whole, as the entries go: not what a read shows of it.
    CopyIni(from.nameSection, {from.nameKey}, to.nameSection, {to.nameKey});
    WriteIni(to.dataSection, L::kKazu, kazuText);
    // The entries as one copy: line by line where the sections are regular.
    const int count = (*kazu + 1) * int(std::size(kEntryKeys));
    const QStringList entryKeys = entryKeysUpTo(*kazu).mid(0, std::max(count, 0));
    CopyIni(from.dataSection, entryKeys, to.dataSection, entryKeys);
    return true;
}

}  // namespace palquin::settings
