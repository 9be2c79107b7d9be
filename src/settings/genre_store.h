#pragma once
// What the settings operations read and write beyond single keys: the bounds
// of a genre (its `kazu`, the genre count), the entry copy and the genre copy
// between slots.

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"

#include <QString>

#include <optional>
#include <vector>

namespace palquin::settings {

using layout::kMaxItems;

// `kazu` of a genre section as a last entry index (layout::kKazuSetting).
// Nothing for a damaged value: no operation trusts it as a bound.
std::optional<int> readKazu(const QString& section);

// `settei`/`user` as a genre count (layout::kUserSetting); a missing key (the
// first start) is 0. Nothing for a value that is there but is no count.
std::optional<int> readGenreCount();

// The three keys of an entry in code page 932, in the order every copy
// takes them.
inline QByteArray (*const kEntryKeys[])(int) = {layout::entryNameKeyBytes, layout::entryIdKeyBytes,
                                                layout::entryPassKeyBytes};

// Entry `from` of `fromSection` written as entry `to` of `toSection`, each
// value as stored (a Pass stays in its protected form).
void copyEntry(const QString& fromSection, int from, const QString& toSection, int to);
// The same for entries `first` to `last` in that order (downwards when
// `first` is the higher), each to its index plus `offset`: a later entry
// reads what an earlier copy wrote.
void copyEntries(const QString& fromSection, const QString& toSection, int first, int last,
                 int offset);

// A place that holds one genre: its name key and its data section, in code
// page 932 as the file holds them.
struct GenreSlot {
    QByteArray nameSection;
    ini::KeyNames nameKey;  // the one name
    QByteArray dataSection;
};
// settei/user<g> and date<g>, the names made once and kept: a renumbering
// names every genre.
GenreSlot numberedSlot(int g);
GenreSlot holdingSlot();  // save/user and save

// A slot's `kazu` as its copy takes it: the text a read gives, whether the
// file holds more of it, and the last entry index when it is whole.
struct GenreKazu {
    QString text;
    bool cut = false;
    std::optional<int> last;
};
GenreKazu readGenreKazu(const GenreSlot& slot);
// The same of genres `first` to `last`, in one look at the file.
std::vector<GenreKazu> readGenreKazus(int first, int last);

// Copies the slot's name, `kazu` as read and its entries 0 to `kazu`, every
// value as stored (a Pass stays in its protected form). Keys of `to` above
// that `kazu` are left as they are. With a damaged `kazu` at the source
// nothing is written and the answer is false.
bool genreCopy(const GenreSlot& from, const GenreSlot& to);
// Genres `first` to `last` in turn, each copied to the number before its
// own with `kazu` as just read of it (counts[g - first]): a deletion's
// renumbering, every count checked first and copied with what was read.
void renumberGenres(int first, int last, const std::vector<GenreKazu>& counts);

}  // namespace palquin::settings
