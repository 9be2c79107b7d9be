/*
 * Answers keyring calls from a map, with the outcome scripted through the public fields. A read,
 * write or removal first lets answersLikeFailure settle the reply, otherwise works on the entries,
 * and then passes the reply to answerWith. The map changes during the call itself; a delay puts
 * off only the callback.
 */
#include "platform/secret/memory_keystore.h"

#include <QTimer>

namespace palquin::platform {

QByteArray MemoryKeyStore::addKey()
{
    const Answer saved = answer;
    const bool savedRefuse = refuseWrites;
    const int savedDelay = answerAfterMs;
    answer = Answer::Open;
    refuseWrites = false;
    // A negative delay makes createKey's chain of calls end before it returns, so id, captured by
    // reference, is set in time. On an empty store the chain adds two reads and two written names
    // to the record.
    answerAfterMs = -1;
    QByteArray id;
    createKey([&id](KeyResult made) { id = made.id; });
    answer = saved;
    refuseWrites = savedRefuse;
    answerAfterMs = savedDelay;
    return id;
}

void MemoryKeyStore::clear()
{
    entries.clear();
    written_.clear();
    reads_ = 0;
}

bool MemoryKeyStore::answersLikeFailure(Reply* reply) const
{
    switch (answer) {
        case Answer::Unreachable:
            reply->status = KeyStatus::Unreachable;
            reply->detail = QStringLiteral("no keyring service");
            return true;
        case Answer::TimesOut:
            reply->status = KeyStatus::TimedOut;
            reply->detail = QStringLiteral("the keyring did not answer");
            return true;
        // The locked states are left to the callers, since reads and writes treat them
        // differently.
        default:
            return false;
    }
}

void MemoryKeyStore::answerWith(Reply reply, ReplyDone done)
{
    if (answerAfterMs < 0)
        return done(std::move(reply));
    ++unanswered_;
    auto held = std::make_shared<Reply>(std::move(reply));
    // With answers_ as its context, a pending timer dies with the store, so the lambda cannot run
    // on a dangling this. The count drops before done runs, so a callback does not find its own
    // call still unanswered.
    QTimer::singleShot(answerAfterMs, &answers_, [this, held, done] {
        --unanswered_;
        done(std::move(*held));
    });
}

void MemoryKeyStore::readEntry(const QString& name, ReplyDone done)
{
    ++reads_;
    Reply reply;
    if (answersLikeFailure(&reply))
        return answerWith(std::move(reply), done);
    const auto it = entries.constFind(name);
    if (answer == Answer::LockedRefusing || answer == Answer::LockedUntilWrite) {
        reply.status = KeyStatus::Locked;
    } else if (it == entries.cend()) {
        reply.status = KeyStatus::NotFound;
    } else {
        reply.status = KeyStatus::Ok;
        reply.value = seal::LockedBytes::copyOf(*it);
    }
    answerWith(std::move(reply), done);
}

void MemoryKeyStore::writeEntry(const QString& name, const seal::LockedBytes& value, ReplyDone done)
{
    Reply reply;
    if (answersLikeFailure(&reply))
        return answerWith(std::move(reply), done);
    if (answer == Answer::LockedRefusing) {
        reply.status = KeyStatus::Locked;
        reply.detail = QStringLiteral("the unlock was dismissed");
    } else if (refuseWrites) {
        reply.status = KeyStatus::Failed;
        reply.detail = QStringLiteral("the keyring refused the write");
    } else {
        // The store stays open from here on. That lets makeKey's second read find a pointer the
        // lock had hidden.
        if (answer == Answer::LockedUntilWrite)
            answer = Answer::Open;
        entries.insert(name, value.view().toByteArray());
        written_.append(name);
        reply.status = KeyStatus::Ok;
    }
    answerWith(std::move(reply), done);
}

void MemoryKeyStore::removeEntry(const QString& name, ReplyDone done)
{
    Reply reply;
    if (answersLikeFailure(&reply))
        return answerWith(std::move(reply), done);
    entries.remove(name);
    reply.status = KeyStatus::Ok;
    answerWith(std::move(reply), done);
}

}  // namespace palquin::platform
