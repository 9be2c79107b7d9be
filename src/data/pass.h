#pragma once
// The stored form of a Pass. A date<i>P value is never the Pass in the clear:
// it is sealed under the user's key from the keyring and written as
//
//   {pq1}<base64url, no padding, of: key id | nonce | sealed padded Pass | tag>
//
// A value without the mark is a plain Pass from an older file and is the Pass
// itself. The key is read once at start-up; opening a Pass is then a local call.

#include "data/ini.h"
#include "platform/keystore.h"
#include "platform/seal.h"

#include <QString>

#include <optional>

namespace palquin::pass {

inline constexpr char kMarkText[] = "{pq1}";
inline constexpr int kMarkLength = int(sizeof(kMarkText)) - 1;
inline const QString kMark = QString::fromLatin1(kMarkText);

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
    OpenNoKeyring,     // the keyring could not be reached or did not answer
    OpenNoKey,         // the keyring holds no key (or is locked)
    OpenKeyringError,  // the keyring answered with an error
    OpenOtherKey,      // sealed under a key this user's keyring does not hold
    OpenDamaged,       // the stored text is not whole
    // Protecting a Pass (nothing was stored):
    ProtectTooLong,       // longer than kMaxPassBytes
    ProtectNoKeyring,     // the keyring could not be reached or did not answer
    ProtectKeyNotFound,   // the keyring names a key that it does not hold
    ProtectKeyringError,  // the keyring refused, or sealing failed
};

// Reads the key in use from the keyring, once, before the first window; the
// wait is bounded by the key store. True when a key is held; otherwise the
// reason shows on the first Pass that needs it. A keyring with no key is not
// a fault: the first protect makes one.
bool LoadKey();
// Drops the key held (wiping it), as before LoadKey.
void ForgetKey();

struct Opened {
    QString pass;
    Problem problem = Problem::None;
};

// A plain value as it is; a protected one opened, or an empty Pass and the
// reason. Never the stored text of a protected value. No keyring call.
Opened UnprotectPass(const QString& stored);

// The stored form of `pass`, or nothing (and the reason in *problem, when
// given). With no key held, makes one in the keyring, or adopts the one it
// turns out to hold; waits for the keyring with user input excluded.
std::optional<QString> ProtectPass(const QString& pass, Problem* problem);

// One sentence for the user, in Japanese. Empty for Problem::None.
QString problemMessage(Problem problem);

// Whether a stored value is in protected form (carries the mark).
bool isProtected(const QString& stored);

}  // namespace palquin::pass
