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

// The keys of entries 0 to `last`, kEntryKeys of each in turn, encoded:
// made once and kept, as copies pass the same names again and again.
const ini::KeyNames& entryKeysUpTo(int last)
{
    static ini::KeyNames keys;
    const int perEntry = int(std::size(kEntryKeys));
    if (const int have = int(keys.size()) / perEntry; have <= last) {
        QStringList more;
        for (int i = have; i <= last; ++i) {
            for (auto key : kEntryKeys)
                more << key(i);
        }
        keys << ini::EncodeKeyNames(more);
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
    const ini::KeyNames& keys =
        entryKeysUpTo(std::max({first, last, first + offset, last + offset}));
    // Key k of entry i; an index below 0 has no place in the kept list.
    const auto key = [&](int k, int i) {
        return i >= 0 ? keys[i * perEntry + k] : ini::EncodeKeyName(kEntryKeys[k](i)).front();
    };
    ini::KeyNames from, to;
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

GenreKazu readGenreKazu(const GenreSlot& slot)
{
    GenreKazu kazu;
    kazu.text = ReadIni(slot.dataSection, L::kKazu, &kazu.cut);
    kazu.last = L::readWhole(L::kKazuSetting, kazu.text).value;
    return kazu;
}

bool genreCopy(const GenreSlot& from, const GenreSlot& to)
{
    return genreCopy(from, to, readGenreKazu(from));
}

bool genreCopy(const GenreSlot& from, const GenreSlot& to, const GenreKazu& kazu)
{
    if (!kazu.last)
        return false;
    // The name whole, as the entries go: not what a read shows of it.
    CopyIni(from.nameSection, ini::EncodeKeyName(from.nameKey), to.nameSection,
            ini::EncodeKeyName(to.nameKey));
    // `kazu` as read, then the entries, in one copy: a value a read gives
    // whole is written by a copy as a write of the text read would write it.
    // One cut is written as it was read.
    static const ini::KeyNames kazuKey = ini::EncodeKeyName(L::kKazu);
    const int count = (*kazu.last + 1) * int(std::size(kEntryKeys));
    ini::KeyNames keys;
    if (kazu.cut)
        WriteIni(to.dataSection, L::kKazu, kazu.text);
    else
        keys = kazuKey;
    keys << entryKeysUpTo(*kazu.last).mid(0, std::max(count, 0));
    CopyIni(from.dataSection, keys, to.dataSection, keys);
    return true;
}

}  // namespace palquin::settings
