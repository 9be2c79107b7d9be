#pragma once
// The only road to the data file date.ini beside the program: one key per call,
// and the calls of one user action saved together.

#include "profile/profile.h"

#include <QString>
#include <QStringList>

namespace palquin::ini {

// ReadIni gives back at most this many bytes of code page 932.
inline constexpr int kReadLimitBytes = profile::kReadBufferSize - 1;

// The program's folder with a trailing separator.
QString IniFolder();

// The value of key in section, or "" when the file, section or key is missing.
// At most kReadLimitBytes come back, never half a character.
QString ReadIni(const QString& section, const QString& key);

// ReadIni of each of `keys` in `section`, in one look at the file: a list
// box of a thousand entries is filled from one call.
QStringList ReadIniList(const QString& section, const QStringList& keys);

// The same, telling for each value whether the file holds more of it than
// came back: a value cut so must not be written back as if it were whole.
QString ReadIni(const QString& section, const QString& key, bool* cut);
QStringList ReadIniList(const QString& section, const QStringList& keys, QList<bool>* cut);

// Stores value under key in section; nonzero when the write is done, 0 when
// it failed (the file then stays as it was). Inside an Action the write is
// kept for the action's save, and 0 means only a value the file cannot hold.
int WriteIni(const QString& section, const QString& key, const QString& value);

// A value as a read gives it back once written: the text typed, but for the
// characters the file holds under Windows' code points for them (a wave
// dash typed on Linux reads back as Windows' fullwidth tilde).
QString AsStored(const QString& value);

// Key names as the file holds them, in code page 932: a copy that passes the
// same names again and again has them encoded once, by its caller.
using KeyNames = QList<QByteArray>;
KeyNames EncodeKeyNames(const QStringList& keys);
KeyNames EncodeKeyName(const QString& key);  // the one name

// For each pair in turn, the value of fromKeys[j] written under toKeys[j], as
// WriteIni(toSection, toKeys[j], ReadIni(fromSection, fromKeys[j])) would but
// whole, however long: a later pair reads what an earlier one wrote.
void CopyIni(const QString& fromSection, const KeyNames& fromKeys, const QString& toSection,
             const KeyNames& toKeys);

// One CopyIni, its sections in code page 932 as the key names are.
using IniCopy = profile::ValueCopy;
// Each copy in turn, as CopyIni of its own: the copies of a renumbering in
// one call, which moves them line by line through the file.
void CopyIni(const QList<IniCopy>& copies);

// ReadIni(sections[j], key, &(*cut)[j]) for each of `sections`, in code
// page 932: a value of every genre in one look at the file.
QStringList ReadIniEach(const KeyNames& sections, const QString& key, QList<bool>* cut);

// The data file as a window showed it: taken before the window reads what
// it shows, and given to the actions it makes on what it shows.
using FileVersion = profile::FileText;
FileVersion fileVersionNow();

// Why an action saved nothing, besides the errno of a failed step.
inline constexpr int kValueRefused = profile::kRefusedWrite;  // CR, LF or NUL
inline constexpr int kChangedOutside = profile::kChangedMeanwhile;

// One user action on the data file. From its making to finish(), WriteIni
// changes a copy of the file in memory, which ReadIni reads; finish() then
// replaces the file once, synced to disk, with exactly what the same writes
// one by one would have left. An action made while another is open joins it.
// A write refused inside it (a value with CR, LF or NUL) fails it whole.
class Action {
public:
    Action();
    // The action is for the file as `shown`: made on any other text, or on
    // a file replaced before its save, it saves nothing and fails with
    // kChangedOutside.
    explicit Action(const FileVersion& shown);
    // An action must be finished: one that is not is a fault of its caller,
    // and its writes are dropped.
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // 0 when the action's changes are on disk (or it made none, or it joined
    // an outer action); else kValueRefused, kChangedOutside or the errno of
    // the step that failed, and the file is byte for byte as it was before
    // the action.
    [[nodiscard]] int finish();

private:
    bool outermost_ = false;
    bool finished_ = false;
};

// What the user is told when an action's save failed with `error`: that the
// change was not saved, and why.
QString saveFailureMessage(int error);

// Removes what writers killed in the middle of a save left in the program's
// folder. For the start of the program, once no other copy can be writing.
void RemoveLeftTemporaries();

}  // namespace palquin::ini
