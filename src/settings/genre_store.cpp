#include "settings/genre_store.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "profile/cp932.h"

#include <algorithm>
#include <iterator>

namespace palquin::settings {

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

// The keys of entries 0 to `last`, kEntryKeys of each in turn: made once
// and kept, as copies pass the same names again and again.
const ini::KeyNames& entryKeysUpTo(int last)
{
    static ini::KeyNames keys;
    const int perEntry = int(std::size(kEntryKeys));
    if (const int have = int(keys.size()) / perEntry; have <= last) {
        keys.reserve(qsizetype(last + 1) * perEntry);
        for (int i = have; i <= last; ++i) {
            for (auto key : kEntryKeys)
                keys << key(i);
        }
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
        return i >= 0 ? keys[i * perEntry + k] : kEntryKeys[k](i);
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
    ini::CopyIni(fromSection, from, toSection, to);
}

namespace {

// The code page 932 names of genres 0 to `last`, made once and kept.
struct GenreNames {
    ini::KeyNames sections;  // date<g>
    QList<ini::KeyNames> nameKeys;  // user<g>, each a list of its one name
};
const GenreNames& genreNamesUpTo(int last)
{
    static GenreNames names;
    if (names.sections.size() <= last) {
        names.sections.reserve(last + 1);
        names.nameKeys.reserve(last + 1);
        for (int g = int(names.sections.size()); g <= last; ++g) {
            names.sections << L::genreSectionBytes(g);
            names.nameKeys << ini::KeyNames{L::genreNameKeyBytes(g)};
        }
    }
    return names;
}

// The keys of a genre's copy with `kazu` as last entry index: `kazu`
// itself unless it was cut, then the entries. Those of the last count asked
// are kept: a renumbering asks for the same count again and again.
const ini::KeyNames& genreKeys(int kazu, bool withKazu)
{
    static int keptKazu = -2;
    static bool keptWithKazu = false;
    static ini::KeyNames kept;
    if (kazu != keptKazu || withKazu != keptWithKazu) {
        static const ini::KeyNames kazuKey = ini::EncodeKeyName(L::kKazu);
        const int count = (kazu + 1) * int(std::size(kEntryKeys));
        kept = withKazu ? kazuKey : ini::KeyNames();
        kept << entryKeysUpTo(kazu).mid(0, std::max(count, 0));
        keptKazu = kazu;
        keptWithKazu = withKazu;
    }
    return kept;
}

// The copies of one genre's copy added to `copies`, in order. A count the
// file holds more of than a read gives is written as it was read, after the
// copies before it.
void addGenreCopy(QList<ini::IniCopy>& copies, const GenreSlot& from, const GenreSlot& to,
                  const GenreKazu& kazu)
{
    // The name whole, as the entries go: not what a read shows of it.
    copies << ini::IniCopy{from.nameSection, from.nameKey, to.nameSection, to.nameKey};
    if (kazu.cut) {
        ini::CopyIni(copies);
        copies.clear();
        WriteIni(profile::cp932::decode(to.dataSection), L::kKazu, kazu.text);
    }
    // `kazu` as read, then the entries, in one copy: a value a read gives
    // whole is written by a copy as a write of the text read would write it.
    const ini::KeyNames& keys = genreKeys(*kazu.last, !kazu.cut);
    copies << ini::IniCopy{from.dataSection, keys, to.dataSection, keys};
}

}  // namespace

GenreSlot numberedSlot(int g)
{
    static const QByteArray settei = ini::EncodeKeyName(L::kSettei).front();
    const GenreNames& names = genreNamesUpTo(g);
    return {settei, names.nameKeys[g], names.sections[g]};
}

GenreSlot holdingSlot()
{
    static const GenreSlot holding{ini::EncodeKeyName(L::kSave).front(),
                                   ini::EncodeKeyName(L::kUser),
                                   ini::EncodeKeyName(L::kSave).front()};
    return holding;
}

GenreKazu readGenreKazu(const GenreSlot& slot)
{
    QList<bool> cut;
    GenreKazu kazu;
    kazu.text = ini::ReadIniEach({slot.dataSection}, L::kKazu, &cut).front();
    kazu.cut = cut.front();
    kazu.last = L::readWhole(L::kKazuSetting, kazu.text).value;
    return kazu;
}

std::vector<GenreKazu> readGenreKazus(int first, int last)
{
    std::vector<GenreKazu> counts;
    if (last < first)
        return counts;
    QList<bool> cut;
    const QStringList texts = ini::ReadIniEach(
        genreNamesUpTo(last).sections.mid(first, last - first + 1), L::kKazu, &cut);
    counts.reserve(size_t(texts.size()));
    for (qsizetype j = 0; j < texts.size(); ++j)
        counts.push_back({texts[j], cut[j], L::readWhole(L::kKazuSetting, texts[j]).value});
    return counts;
}

bool genreCopy(const GenreSlot& from, const GenreSlot& to)
{
    const GenreKazu kazu = readGenreKazu(from);
    if (!kazu.last)
        return false;
    QList<ini::IniCopy> copies;
    addGenreCopy(copies, from, to, kazu);
    ini::CopyIni(copies);
    return true;
}

void renumberGenres(int first, int last, const std::vector<GenreKazu>& counts)
{
    QList<ini::IniCopy> copies;
    copies.reserve(2 * qsizetype(counts.size()));
    for (int g = first; g <= last; ++g) {
        const GenreKazu& kazu = counts[size_t(g - first)];
        if (!kazu.last)
            break;  // checked by the caller: never here
        addGenreCopy(copies, numberedSlot(g), numberedSlot(g - 1), kazu);
    }
    ini::CopyIni(copies);
}

}  // namespace palquin::settings
