#include "platform/secret/keystore.h"

#include "log/log.h"

namespace palquin::platform {

namespace {

const char* statusName(KeyStatus status)
{
    switch (status) {
        case KeyStatus::Ok:
            return "ok";
        case KeyStatus::NotFound:
            return "not found";
        case KeyStatus::Locked:
            return "the keyring is locked";
        case KeyStatus::Unreachable:
            return "no keyring service";
        case KeyStatus::Gone:
            return "the keyring service is gone";
        case KeyStatus::TimedOut:
            return "timed out";
        case KeyStatus::Busy:
            return "an earlier call has not ended";
        case KeyStatus::Failed:
            break;
    }
    return "failed";
}

// The one line of a failure, logged where it happens: the key's users log
// none of their own. It names the step, never the key's id.
KeyResult failure(const char* step, KeyStatus status, const QString& detail)
{
    qCWarning(logKeyring, "%s: %s: %s", step, statusName(status), qUtf8Printable(detail));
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

void KeyStore::readKey(KeyDone done)
{
    readEntry(pointerEntryName(), [this, done](Reply pointer) {
        if (pointer.status == KeyStatus::NotFound) {
            qCDebug(logKeyring, "no key in the keyring yet, as before the first Pass is stored");
            KeyResult none;
            none.status = KeyStatus::NotFound;
            none.detail = pointer.detail;
            return done(std::move(none));
        }
        if (pointer.status != KeyStatus::Ok)
            return done(failure("reading current-key", pointer.status, pointer.detail));
        readKeyNamedBy(pointer, done);
    });
}

void KeyStore::readKeyNamedBy(const Reply& pointer, KeyDone done)
{
    const QByteArray hex = pointer.value.view().toByteArray();
    const QByteArray id = QByteArray::fromHex(hex);
    if (id.size() != kKeyIdBytes || id.toHex() != hex.toLower())
        return done(failure("reading current-key", KeyStatus::Failed,
                            QStringLiteral("the keyring's pointer to the key is malformed")));

    readEntry(keyEntryName(id), [id, done](Reply key) {
        if (key.status != KeyStatus::Ok)
            return done(failure("reading the key that current-key names", key.status, key.detail));
        if (key.value.size() != seal::kKeyBytes)
            return done(failure("reading the key that current-key names", KeyStatus::Failed,
                                QStringLiteral("the key in the keyring is malformed")));
        KeyResult result;
        result.status = KeyStatus::Ok;
        result.key = std::move(key.value);
        result.id = id;
        done(std::move(result));
    });
}

void KeyStore::createKey(KeyDone done)
{
    // A pointer that is there names the key in use, whole or missing: a key
    // made in its place would orphan every Pass sealed with the old one.
    readEntry(pointerEntryName(), [this, done](Reply pointer) {
        if (pointer.status == KeyStatus::Ok)
            return readKeyNamedBy(pointer, done);
        // Locked may hide a pointer: the write below asks for the unlock,
        // and the pointer is read again once it went through.
        if (pointer.status != KeyStatus::NotFound && pointer.status != KeyStatus::Locked)
            return done(failure("reading current-key", pointer.status, pointer.detail));
        qCDebug(logKeyring, "making the key, as the keyring holds none yet");
        makeKey(done);
    });
}

void KeyStore::makeKey(KeyDone done)
{
    auto key = std::make_shared<seal::LockedBytes>(seal::randomKey());
    if (key->isNull())
        return done(failure("making the key", KeyStatus::Failed,
                            QStringLiteral("no locked memory for the key")));
    const QByteArray id = seal::randomBytes(kKeyIdBytes);
    const QString name = keyEntryName(id);

    // A name no entry has: this write cannot land on an existing key.
    writeEntry(name, *key, [this, done, key, id, name](Reply stored) {
        if (stored.status != KeyStatus::Ok)
            return done(failure("writing the new key", stored.status, stored.detail));

        // The write went through, so the keyring is open now. A "not found"
        // read earlier may have come from it being locked: ask again before
        // the new key is put in use. A pointer found now wins.
        readEntry(pointerEntryName(), [this, done, key, id, name](Reply pointer) {
            if (pointer.status == KeyStatus::Ok) {
                dropUnused(name);
                return readKeyNamedBy(pointer, done);
            }
            if (pointer.status != KeyStatus::NotFound) {
                dropUnused(name);
                return done(failure("reading current-key after writing the new key", pointer.status,
                                    pointer.detail));
            }
            writeEntry(
                pointerEntryName(), seal::LockedBytes::copyOf(id.toHex()),
                [this, done, key, id, name](Reply pointed) {
                    if (pointed.status != KeyStatus::Ok) {
                        // A write that ran out of time, or whose service
                        // left mid-call, may have landed and name the key:
                        // keep it then.
                        if (pointed.status != KeyStatus::TimedOut
                            && pointed.status != KeyStatus::Gone)
                            dropUnused(name);
                        return done(failure("writing current-key", pointed.status, pointed.detail));
                    }
                    KeyResult result;
                    result.status = KeyStatus::Ok;
                    result.key = std::move(*key);
                    result.id = id;
                    done(std::move(result));
                });
        });
    });
}

void KeyStore::dropUnused(const QString& name)
{
    removeEntry(name, [](Reply) {});
}

}  // namespace palquin::platform
