#pragma once
// A keyring in memory for tests, scripted to answer as a real one does when it
// is empty, holds a key, is locked, cannot be reached or refuses writes, and
// at once or after a while.

#include "platform/secret/keystore.h"

#include <QMap>
#include <QObject>
#include <QStringList>

namespace palquin::platform {

class MemoryKeyStore : public KeyStore {
public:
    enum class Answer {
        Open,  // reachable and unlocked
        LockedRefusing,  // reads say "locked"; writes fail (the unlock prompt was dismissed)
        LockedUntilWrite,  // reads say "locked" until a write opens it (the user unlocked at the prompt)
        Unreachable,  // no keyring service
        TimesOut,  // the keyring never answers
    };

    Answer answer = Answer::Open;
    bool refuseWrites = false;  // open, but every write fails
    // Below 0, every call answers within the call; otherwise after this many
    // milliseconds, from the event loop, as the real keyring does.
    int answerAfterMs = -1;

    // Gives the store a key, as a first protect would, whatever `answer` says;
    // returns the id of the key in use.
    QByteArray addKey();
    // Forgets every entry and the record of calls.
    void clear();

    // The keyring's contents, by entry name; a test may change them.
    QMap<QString, QByteArray> entries;
    // Every write that went through, in order.
    const QStringList& writtenNames() const { return written_; }
    int reads() const { return reads_; }
    // Calls started whose answer has not been given yet.
    int callsUnanswered() const { return unanswered_; }

protected:
    void readEntry(const QString& name, ReplyDone done) override;
    void writeEntry(const QString& name, const seal::LockedBytes& value, ReplyDone done) override;
    void removeEntry(const QString& name, ReplyDone done) override;

private:
    bool answersLikeFailure(Reply* reply) const;
    void answerWith(Reply reply, ReplyDone done);

    QStringList written_;
    int reads_ = 0;
    int unanswered_ = 0;
    QObject answers_;  // the late answers go with the store
};

}  // namespace palquin::platform
