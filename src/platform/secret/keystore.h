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
// key found then is adopted instead of the new one (the new entry is removed).
//
// Every call is asynchronous: it starts the keyring's work and returns, and
// the answer comes from the event loop. Nothing waits for the keyring, so no
// window stops while it is slow or prompting. (The store in memory for tests
// answers within the call unless told to wait; callers handle both.)

#include "platform/secret/seal.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace palquin::platform {

enum class KeyStatus {
    Ok,  // done; for a read, the key is in the result
    NotFound,  // the keyring, open, holds no such entry
    Locked,  // the keyring answered, but is locked (or its unlock was dismissed)
    Unreachable,  // no keyring service could be reached
    Gone,  // the keyring service answered before, and has left the bus since
    TimedOut,  // the keyring did not answer within the bound
    Busy,  // not asked: an earlier call, timed out, still holds the keyring
    Failed,  // it answered with an error, or the entry is malformed
};

struct KeyResult {
    KeyStatus status = KeyStatus::Failed;
    seal::LockedBytes key;  // kKeyBytes when status is Ok
    QByteArray id;  // the key's id (kKeyIdBytes) when status is Ok
    QString detail;  // the keyring's own words, for the log
};

class KeyStore {
public:
    static constexpr int kKeyIdBytes = 8;
    // The names of the entries in the keyring.
    static QString pointerEntryName();
    static QString keyEntryName(const QByteArray& id);

    using KeyDone = std::function<void(KeyResult)>;

    virtual ~KeyStore();

    // The key in use, as the keyring holds it. Never writes.
    void readKey(KeyDone done);

    // Makes a key when the keyring holds none, and gives the key in use: the
    // new one, or the one the keyring turns out to hold. Nothing that exists
    // is replaced; a pointer that names a missing key makes no new key at all
    // (the Passes sealed with it come back if the key is restored); and no
    // new entry is kept unless the key ends up in use.
    void createKey(KeyDone done);

protected:
    struct Reply {
        KeyStatus status = KeyStatus::Failed;
        seal::LockedBytes value;  // for a read that found the entry
        QString detail;
    };
    using ReplyDone = std::function<void(Reply)>;

    // One keyring call each, each given up after the store's bound. `done`
    // runs exactly once.
    virtual void readEntry(const QString& name, ReplyDone done) = 0;
    // Stores value under name. Called only for a fresh key name, or for the
    // pointer after the keyring, open, said it has none.
    virtual void writeEntry(const QString& name, const seal::LockedBytes& value,
                            ReplyDone done) = 0;
    // Removes an entry this store wrote and did not put in use. Best effort.
    virtual void removeEntry(const QString& name, ReplyDone done) = 0;

private:
    void readKeyNamedBy(const Reply& pointer, KeyDone done);
    void makeKey(KeyDone done);
    void dropUnused(const QString& name);
};

struct KeychainOptions {
    QString service = QStringLiteral("Palquin");
    // A read is given up after this long; the program runs on meanwhile.
    std::chrono::milliseconds readBound{10000};
    // A write may wait for the user to unlock the keyring at its prompt.
    std::chrono::milliseconds writeBound{30000};
};

// The user's keyring through qtkeychain (Secret Service on Linux), never with a
// plaintext fallback. Needs a running Qt event loop for its answers.
std::unique_ptr<KeyStore> createKeychainKeyStore(const KeychainOptions& options = {});

}  // namespace palquin::platform
