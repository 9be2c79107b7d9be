#include "platform/keystore.h"

#include "platform/log.h"

namespace palquin::platform {

namespace {

const char* statusName(KeyStatus status)
{
    switch (status) {
    case KeyStatus::Ok: return "ok";
    case KeyStatus::NotFound: return "not found, or the keyring is locked";
    case KeyStatus::Unreachable: return "no keyring service";
    case KeyStatus::TimedOut: return "timed out";
    case KeyStatus::Failed: break;
    }
    return "failed";
}

KeyResult failure(KeyStatus status, const QString& detail)
{
    qCWarning(logKeyring, "%s: %s", statusName(status), qUtf8Printable(detail));
    KeyResult result;
    result.status = status;
    result.detail = detail;
    return result;
}

}  // namespace

KeyStore::~KeyStore() = default;

QString KeyStore::pointerEntryName() { return QStringLiteral("current-key"); }

QString KeyStore::keyEntryName(const QByteArray& id)
{
    return QStringLiteral("key-") + QString::fromLatin1(id.toHex());
}

KeyResult KeyStore::readKey()
{
    const Reply pointer = readEntry(pointerEntryName());
    if (pointer.status != KeyStatus::Ok)
        return failure(pointer.status, pointer.detail);
    return readKeyNamedBy(pointer);
}

KeyResult KeyStore::readKeyNamedBy(const Reply& pointer)
{
    const QByteArray hex = pointer.value.view().toByteArray();
    const QByteArray id = QByteArray::fromHex(hex);
    if (id.size() != kKeyIdBytes || id.toHex() != hex.toLower())
        return failure(KeyStatus::Failed, QStringLiteral("the keyring's pointer to the key is malformed"));

    Reply key = readEntry(keyEntryName(id));
    if (key.status != KeyStatus::Ok)
        return failure(key.status, key.detail);
    if (key.value.size() != seal::kKeyBytes)
        return failure(KeyStatus::Failed, QStringLiteral("the key in the keyring is malformed"));

    KeyResult result;
    result.status = KeyStatus::Ok;
    result.key = std::move(key.value);
    result.id = id;
    return result;
}

KeyResult KeyStore::createKey()
{
    seal::LockedBytes key = seal::randomKey();
    if (key.isNull())
        return failure(KeyStatus::Failed, QStringLiteral("no locked memory for the key"));
    const QByteArray id = seal::randomBytes(kKeyIdBytes);

    // A name no entry has: this write cannot land on an existing key.
    const Reply stored = writeEntry(keyEntryName(id), key);
    if (stored.status != KeyStatus::Ok)
        return failure(stored.status, stored.detail);

    // The write went through, so the keyring is open now. A "not found" read
    // earlier may have come from it being locked: ask again before the new
    // key is put in use. A key found now wins; the new entry stays unused.
    const Reply pointer = readEntry(pointerEntryName());
    if (pointer.status == KeyStatus::Ok)
        return readKeyNamedBy(pointer);
    if (pointer.status != KeyStatus::NotFound)
        return failure(pointer.status, pointer.detail);

    const Reply pointed =
        writeEntry(pointerEntryName(), seal::LockedBytes::copyOf(id.toHex()));
    if (pointed.status != KeyStatus::Ok)
        return failure(pointed.status, pointed.detail);

    KeyResult result;
    result.status = KeyStatus::Ok;
    result.key = std::move(key);
    result.id = id;
    return result;
}

}  // namespace palquin::platform
