#pragma once
// The per-user key that protects a stored Pass, kept in the user's keyring.
//
// The keyring holds two kinds of entry:
//   key-<id>      a key (kKeyBytes), under a name drawn at random when it is made
//   current-key   the id of the key in use
// A key entry is written once, under a fresh name, and never again, so making a
// key cannot replace one that exists, whatever the keyring answered before. A
// locked keyring answers "not found" to reads; a write goes through only once
// it is open, so after the write of a new key the pointer is read again, and a
// key found then is adopted instead of the new one.

#include "platform/seal.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace palquin::platform {

enum class KeyStatus {
    Ok,           // done; for a read, the key is in the result
    NotFound,     // the keyring holds no such entry -- or it is locked
    Unreachable,  // no keyring service could be reached
    TimedOut,     // the keyring did not answer within the bound
    Failed,       // it answered with an error, or the entry is malformed
};

struct KeyResult {
    KeyStatus status = KeyStatus::Failed;
    seal::LockedBytes key;  // kKeyBytes when status is Ok
    QByteArray id;          // the key's id (kKeyIdBytes) when status is Ok
    QString detail;         // the keyring's own words, for the log
};

class KeyStore {
public:
    static constexpr int kKeyIdBytes = 8;
    // The names of the entries in the keyring.
    static QString pointerEntryName();
    static QString keyEntryName(const QByteArray& id);

    virtual ~KeyStore();

    // The key in use, as the keyring holds it. Never writes.
    KeyResult readKey();

    // Makes a key when the keyring holds none, and returns the key in use:
    // the new one, or the one the keyring turns out to hold. Nothing that
    // exists is replaced; nothing is kept unless the keyring took the writes.
    KeyResult createKey();

protected:
    struct Reply {
        KeyStatus status = KeyStatus::Failed;
        seal::LockedBytes value;  // for a read that found the entry
        QString detail;
    };

    // One keyring call each, each given up after the store's bound.
    virtual Reply readEntry(const QString& name) = 0;
    // Stores value under name. Called only for a fresh key name, or for the
    // pointer after the keyring, open, said it has none.
    virtual Reply writeEntry(const QString& name, const seal::LockedBytes& value) = 0;

private:
    KeyResult readKeyNamedBy(const Reply& pointer);
};

struct KeychainOptions {
    QString service = QStringLiteral("Palquin");
    // Start-up waits this long at most before the first window shows.
    std::chrono::milliseconds readBound{10000};
    // A write may wait for the user to unlock the keyring at its prompt.
    std::chrono::milliseconds writeBound{30000};
};

// The user's keyring through qtkeychain (Secret Service on Linux), never with a
// plaintext fallback. Needs a running Qt event dispatcher: each call runs a
// local event loop that takes no user input.
std::unique_ptr<KeyStore> createKeychainKeyStore(const KeychainOptions& options = {});

}  // namespace palquin::platform
