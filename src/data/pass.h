#pragma once
// The stored form of a Pass. A date<i>P value is never the Pass in the clear:
// it is sealed under the user's key from the keyring and written as
//
//   {pq2}<base64url, no padding, of: key id | nonce | sealed padded Pass | tag>
//
// The seal covers the mark, the key id and the entry's display name and ID
// (date<i> and date<i>U) with the Pass, so a Pass carried by hand to another
// entry does not open there. A move copies the three keys together and never
// seals again: a Pass opens wherever its entry goes, in any genre.
//
// The older form {pq1} is bound to no entry; it still opens, and the next
// write of its entry stores it as {pq2}. A value without a mark is a plain
// Pass from an older file and is the Pass itself. The key is read once a run,
// in the background from start-up; opening a Pass is then a local call.

#include "data/ini.h"
#include "platform/secret/keystore.h"
#include "platform/secret/seal.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace palquin::pass {

// The mark of the form written.
inline constexpr char kMarkText[] = "{pq2}";
inline constexpr int kMarkLength = int(sizeof(kMarkText)) - 1;
inline const QString kMark = QString::fromLatin1(kMarkText);
// The mark of the form bound to no entry: opened, never written. Its text
// has the same length, so one length rule holds for both.
inline constexpr char kUnboundMarkText[] = "{pq1}";
inline const QString kUnboundMark = QString::fromLatin1(kUnboundMarkText);
static_assert(sizeof(kUnboundMarkText) == sizeof(kMarkText));

// Whole base64 groups (4 characters for 3 bytes) that fit behind the mark
// within what a read gives back.
inline constexpr int kStoredBytes = (ini::kReadLimitBytes - kMarkLength) / 4 * 3;
// Every Pass is padded to this size, so the stored text never tells its length.
inline constexpr int kPaddedBytes =
    kStoredBytes - platform::KeyStore::kKeyIdBytes - platform::seal::kOverheadBytes;
// The longest Pass accepted, in bytes of UTF-8: the padding takes at least one.
inline constexpr int kMaxPassBytes = kPaddedBytes - 1;
// Every protected value has this length, in ASCII characters.
inline constexpr int kStoredLength = kMarkLength + kStoredBytes / 3 * 4;

static_assert(kMaxPassBytes == 137);
static_assert(kStoredLength <= ini::kReadLimitBytes);

// Why a Pass could not be opened or protected.
enum class Problem {
    None,
    // Opening a stored Pass:
    OpenKeyPending,  // the key is still on its way from the keyring: not a fault
    OpenNoKeyring,  // no keyring service could be reached
    OpenKeyringGone,  // the keyring service went away during the run
    OpenNoAnswer,  // the keyring did not answer in time
    OpenLocked,  // the keyring is locked
    OpenNoKey,  // the keyring, open, holds no key
    OpenKeyringError,  // the keyring answered with an error
    OpenOtherKey,  // sealed under a key this user's keyring does not hold
    OpenOtherEntry,  // sealed for another entry's name and ID, or changed since
    OpenDamaged,  // the stored text is not whole
    // Protecting a Pass (nothing was stored):
    ProtectTooLong,  // longer than kMaxPassBytes
    ProtectNoKeyring,  // no keyring service could be reached
    ProtectKeyringGone,  // the keyring service went away during the run
    ProtectNoAnswer,  // the keyring did not answer in time
    ProtectKeyringBusy,  // an earlier call that timed out still holds the keyring
    ProtectLocked,  // the keyring is locked, or its unlock was dismissed
    ProtectKeyNotFound,  // the keyring names a key that it does not hold
    ProtectKeyringError,  // the keyring refused, or sealing failed
};

// Starts reading the key in use from the keyring, once a run, and returns at
// once; the key arrives when the keyring answers (keySettled). A keyring with
// no key is not a fault: the first protect makes one.
void StartKeyRead();
// Whether a key is held now.
bool KeyHeld();
// Whether the key is on its way: read, or being made, and not yet settled.
bool KeyPending();
// Drops the key held (wiping it), as before StartKeyRead; an answer still on
// its way is then ignored.
void ForgetKey();

// Tells whoever listens that the key's reading or making has ended, with a
// key or without one: a Pass shown as waiting can be opened now.
class KeyEvents : public QObject {
    Q_OBJECT
signals:
    void keySettled();
};
KeyEvents& keyEvents();

// The entry a Pass belongs to: its display name and ID as the program holds
// them as text, read back from date<i> and date<i>U or about to be written
// there. Only their text counts, not the genre or the index.
struct Entry {
    QString name;
    QString id;
};

struct Opened {
    QString pass;
    Problem problem = Problem::None;
};

// A plain value as it is; a protected one opened for `entry`, or an empty
// Pass and the reason (OpenKeyPending while the key is on its way). Never the
// stored text of a protected value. No keyring call.
Opened UnprotectPass(const QString& stored, const Entry& entry);

// The stored form of a Pass, or nothing and the reason.
struct Protected {
    std::optional<QString> stored;
    Problem problem = Problem::None;
};
using ProtectDone = std::function<void(const Protected&)>;

// Seals `pass` for `entry` and gives its stored form to `done`, once. With
// the key held that is at once, within the call; while the key is on its way,
// when it arrives; with none held, after the keyring has made one (or the one
// it turns out to hold is adopted). Never waits: the keyring's answer comes
// from the event loop.
void ProtectPass(const QString& pass, const Entry& entry, ProtectDone done);

// One sentence for the user, in Japanese, with what to do. Empty for
// Problem::None. OpenKeyPending is no fault, but a Pass gesture it holds back
// is told why.
QString problemMessage(Problem problem);

// Whether a stored value is in protected form (carries a mark, of either form).
bool isProtected(const QString& stored);

}  // namespace palquin::pass
