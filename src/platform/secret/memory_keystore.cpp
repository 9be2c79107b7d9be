#include "platform/memory_keystore.h"

namespace palquin::platform {

QByteArray MemoryKeyStore::addKey()
{
    const Answer saved = answer;
    const bool savedRefuse = refuseWrites;
    answer = Answer::Open;
    refuseWrites = false;
    const KeyResult made = createKey();
    answer = saved;
    refuseWrites = savedRefuse;
    return made.id;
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
    default:
        return false;
    }
}

MemoryKeyStore::Reply MemoryKeyStore::readEntry(const QString& name)
{
    ++reads_;
    Reply reply;
    if (answersLikeFailure(&reply))
        return reply;
    const auto it = entries.constFind(name);
    if (answer == Answer::LockedRefusing || answer == Answer::LockedUntilWrite ||
        it == entries.cend()) {
        reply.status = KeyStatus::NotFound;
        return reply;
    }
    reply.status = KeyStatus::Ok;
    reply.value = seal::LockedBytes::copyOf(*it);
    return reply;
}

MemoryKeyStore::Reply MemoryKeyStore::writeEntry(const QString& name,
                                                 const seal::LockedBytes& value)
{
    Reply reply;
    if (answersLikeFailure(&reply))
        return reply;
    if (answer == Answer::LockedRefusing || refuseWrites) {
        reply.status = KeyStatus::Failed;
        reply.detail = QStringLiteral("the keyring refused the write");
        return reply;
    }
    if (answer == Answer::LockedUntilWrite)
        answer = Answer::Open;
    entries.insert(name, value.view().toByteArray());
    written_.append(name);
    reply.status = KeyStatus::Ok;
    return reply;
}

}  // namespace palquin::platform
