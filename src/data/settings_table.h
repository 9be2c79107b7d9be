#pragma once
// Every stored setting of `settei` and a genre's `kazu`: how its text is
// read, which values it takes, and what the main window's close writes back.
// The windows read and write these through here, so that what a damaged
// value means is decided in one place. The order of the load and of the
// close is the main window's own (mainform::loadSettings, saveSettings, with
// the place and size in Placement's loadStored, writeStored), as
// docs/glossary.md's table of them says.

#include "data/layout.h"

#include <QString>

#include <optional>

namespace palquin::layout {

// List positions and counts are 16-bit: no list holds more items than this.
inline constexpr int kMaxItems = 32767;

enum class Reading {
    Whole,  // a 16-bit whole number (parseWhole)
    Twips,  // a single-precision place or size (parseTwips)
    CheckState,  // a whole number: 0 clear, 1 checked, 2 greyed
    CheckedIfOne,  // any number; exactly 1 checks the box, anything else clears it
};

enum class WrittenBack {
    Always,  // the close writes the window's value
    SizeBeforeHiding,  // while hidden in its strip, the size the window had before
    CountOnceRead,  // only when start-up read the genres or nothing is stored
    BySettingsWindow,  // the close leaves it; the settings window writes it
};

struct StoredSetting {
    QString section;  // empty for `kazu`: it is in every genre's section
    QString key;
    Reading reading;
    int least = 0;  // Whole and CheckState: the values that are not damaged
    int most = 0;
    WrittenBack written = WrittenBack::Always;
};

// In the order the main window's load reads them; it stops at the first one
// missing or damaged, except `temae`, which is never damaged.
inline const StoredSetting kJidouSetting{kSettei, kJidou, Reading::CheckState, 0, 2};
inline const StoredSetting kUserSetting{kSettei, kUser,     Reading::Whole,
                                        0,       kMaxItems, WrittenBack::CountOnceRead};
// A position beyond the genre list becomes 0 at the load; -1 (none) and any
// other whole number is stored as it is.
inline const StoredSetting kSyokiSetting{kSettei, kSyoki, Reading::Whole, -32768, 32767};
inline const StoredSetting kLeftSetting{kSettei, kLeft, Reading::Twips};
inline const StoredSetting kTopSetting{kSettei, kTop, Reading::Twips};
inline const StoredSetting kWidthSetting{kSettei, kWidth, Reading::Twips,
                                         0,       0,      WrittenBack::SizeBeforeHiding};
inline const StoredSetting kHeightSetting{kSettei, kHeight, Reading::Twips,
                                          0,       0,       WrittenBack::SizeBeforeHiding};
inline const StoredSetting kTemaeSetting{kSettei, kTemae, Reading::CheckedIfOne};
// The last entry index, -1 for none. The settings window trusts no other
// value as a bound; the main window only reads, and lists 0 to any whole
// number it finds (below 0, nothing).
inline const StoredSetting kKazuSetting{QString(), kKazu,         Reading::Whole,
                                        -1,        kMaxItems - 1, WrittenBack::BySettingsWindow};

// A stored text as a Whole or CheckState setting reads it.
struct WholeSetting {
    bool missing = false;  // no text at all (a first start)
    std::optional<qint16> number;  // the whole number, in range or not
    std::optional<int> value;  // the number when within the setting's range
};
WholeSetting readWhole(const StoredSetting& setting, const QString& text);
// A Twips setting: nothing when missing or damaged.
std::optional<float> readTwips(const StoredSetting& setting, const QString& text);
// A CheckedIfOne setting: 1 (checked) or 0, never damaged.
int readChecked(const StoredSetting& setting, const QString& text);

// The text of a setting of `settei` as stored, and the writes of the close.
QString storedText(const StoredSetting& setting);
void writeWhole(const StoredSetting& setting, int value);
void writeStoredText(const StoredSetting& setting, const QString& text);

// What the main window's close knows when it writes the settings back.
struct CloseState {
    bool hidden = false;  // the window is hidden in its strip
    bool genresRead = false;  // start-up filled the genre list from the file
};
// Whether the close writes the window's own value of `setting`. If not, a
// size writes the one from before hiding, and a count stays as stored.
bool closeWritesWindowValue(const StoredSetting& setting, const CloseState& state);

// `kazu` of a genre section.
WholeSetting storedKazu(const QString& section);
void writeKazu(const QString& section, int lastIndex);

}  // namespace palquin::layout
