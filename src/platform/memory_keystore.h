#pragma once
// A keyring in memory for tests, scripted to answer as a real one does when it
// is empty, holds a key, is locked, cannot be reached or refuses writes.

#include "platform/keystore.h"

#include <QMap>
#include <QStringList>

namespace palquin::platform {

class MemoryKeyStore : public KeyStore {
public:
    enum class Answer {
        Open,              // reachable and unlocked
        LockedRefusing,    // reads say "not found"; writes fail (the unlock prompt was dismissed)
        LockedUntilWrite,  // reads say "not found" until a write opens it (the user unlocked at the prompt)
        Unreachable,       // no keyring service
        TimesOut,          // the keyring never answers
    };

    Answer answer = Answer::Open;
    bool refuseWrites = false;  // open, but every write fails

    // Gives the store a key, as a first protect would, whatever `answer` says;
    // returns the id of the key in use.
    QByteArray addKey();
    // Forgets every entry and the record of writes.
    void clear();

    // The keyring's contents, by entry name; a test may change them.
    QMap<QString, QByteArray> entries;
    // Every write that went through, in order.
    const QStringList& writtenNames() const { return written_; }
    int reads() const { return reads_; }

protected:
    Reply readEntry(const QString& name) override;
    Reply writeEntry(const QString& name, const seal::LockedBytes& value) override;

private:
    bool answersLikeFailure(Reply* reply) const;

    QStringList written_;
    int reads_ = 0;
};

}  // namespace palquin::platform
