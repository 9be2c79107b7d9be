#include "data/pass.h"

#include "platform/platform.h"

#include <QLoggingCategory>

namespace palquin::pass {

namespace {

Q_LOGGING_CATEGORY(lcPass, "palquin.pass")

using platform::KeyStatus;
namespace seal = platform::seal;

constexpr int kIdBytes = platform::KeyStore::kKeyIdBytes;
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct HeldKey {
    bool loaded = false;
    KeyStatus status = KeyStatus::Failed;  // of the last read, when no key is held
    seal::LockedBytes key;
    QByteArray id;

    bool holds() const { return !key.isNull(); }
};

HeldKey& held()
{
    static HeldKey key;
    return key;
}

void hold(platform::KeyResult&& result)
{
    HeldKey& h = held();
    h.loaded = true;
    h.status = result.status;
    h.key = std::move(result.key);
    h.id = result.status == KeyStatus::Ok ? result.id : QByteArray();
    if (result.status != KeyStatus::Ok && result.status != KeyStatus::NotFound)
        qCWarning(lcPass) << "keyring:" << result.detail;
}

// The mark and the key id are sealed with the Pass, so neither can be changed
// unnoticed.
QByteArray associatedData(const QByteArray& id) { return QByteArray(kMarkText) + id; }

Problem openProblemOf(const HeldKey& h)
{
    if (!h.loaded)
        return Problem::OpenNoKeyring;
    switch (h.status) {
    case KeyStatus::NotFound:
        return Problem::OpenNoKey;
    case KeyStatus::Unreachable:
    case KeyStatus::TimedOut:
        return Problem::OpenNoKeyring;
    case KeyStatus::Ok:
    case KeyStatus::Failed:
        break;
    }
    return Problem::OpenKeyringError;
}

Problem protectProblemOf(KeyStatus status)
{
    switch (status) {
    case KeyStatus::Unreachable:
    case KeyStatus::TimedOut:
        return Problem::ProtectNoKeyring;
    case KeyStatus::NotFound:
        return Problem::ProtectKeyNotFound;
    case KeyStatus::Ok:
    case KeyStatus::Failed:
        break;
    }
    return Problem::ProtectKeyringError;
}

std::optional<QString> fail(Problem reason, Problem* problem)
{
    if (problem)
        *problem = reason;
    return std::nullopt;
}

}  // namespace

bool LoadKey()
{
    hold(platform::current().keyStore().readKey());
    return held().holds();
}

void ForgetKey() { held() = HeldKey(); }

bool isProtected(const QString& stored) { return stored.startsWith(kMark); }

Opened UnprotectPass(const QString& stored)
{
    if (!isProtected(stored))
        return {stored, Problem::None};

    // Shape first: a damaged text is damaged whatever the keyring holds.
    const QStringView body = QStringView(stored).mid(kMarkLength);
    const auto decoded = QByteArray::fromBase64Encoding(
        body.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (body.size() != kStoredLength - kMarkLength || !decoded ||
        decoded.decoded.size() != kStoredBytes)
        return {QString(), Problem::OpenDamaged};

    const HeldKey& h = held();
    if (!h.holds())
        return {QString(), openProblemOf(h)};
    const QByteArray id = decoded.decoded.left(kIdBytes);
    if (id != h.id)
        return {QString(), Problem::OpenOtherKey};

    const auto plain = seal::openPadded(h.key, QByteArrayView(decoded.decoded).sliced(kIdBytes),
                                        associatedData(id));
    if (!plain)
        return {QString(), Problem::OpenDamaged};
    return {QString::fromUtf8(plain->view()), Problem::None};
}

std::optional<QString> ProtectPass(const QString& pass, Problem* problem)
{
    if (problem)
        *problem = Problem::None;
    QByteArray utf8 = pass.toUtf8();
    if (utf8.size() > kMaxPassBytes) {
        seal::wipe(utf8);
        return fail(Problem::ProtectTooLong, problem);
    }

    if (!held().holds()) {
        platform::KeyResult made = platform::current().keyStore().createKey();
        const KeyStatus status = made.status;
        if (status != KeyStatus::Ok) {
            qCWarning(lcPass) << "keyring, making the key:" << made.detail;
            seal::wipe(utf8);
            return fail(protectProblemOf(status), problem);
        }
        hold(std::move(made));
    }

    const HeldKey& h = held();
    const auto sealed = seal::sealPadded(h.key, utf8, kPaddedBytes, associatedData(h.id));
    seal::wipe(utf8);
    if (!sealed)
        return fail(Problem::ProtectKeyringError, problem);
    return kMark + QString::fromLatin1((h.id + *sealed).toBase64(kBase64));
}

QString problemMessage(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::OpenNoKeyring:
        return QStringLiteral("キーリングに接続できないか応答がないため、保存されている Pass を開けませんでした。");
    case Problem::OpenNoKey:
        return QStringLiteral("このユーザーのキーリングに Pass の鍵が見つからない（キーリングがロックされている可能性があります）ため、Pass を開けませんでした。");
    case Problem::OpenKeyringError:
        return QStringLiteral("キーリングがエラーを返したため、保存されている Pass を開けませんでした。");
    case Problem::OpenOtherKey:
        return QStringLiteral("この Pass はこのユーザーのキーリングにない別の鍵で保護されているため、開けませんでした。");
    case Problem::OpenDamaged:
        return QStringLiteral("保存されている Pass が壊れているため、開けませんでした。");
    case Problem::ProtectTooLong:
        return QStringLiteral("Pass が長すぎるため保存できません（半角 %1 文字、全角 %2 文字までです）。")
            .arg(kMaxPassBytes)
            .arg(kMaxPassBytes / 3);
    case Problem::ProtectNoKeyring:
        return QStringLiteral("キーリングに接続できないか応答がないため、Pass を保存できませんでした。");
    case Problem::ProtectKeyNotFound:
        return QStringLiteral("キーリングにあるはずの Pass の鍵が見つからないため、新しい鍵は作らず、Pass を保存しませんでした。");
    case Problem::ProtectKeyringError:
        return QStringLiteral("キーリングが鍵の書き込みを受け付けなかったため、Pass を保存できませんでした。");
    }
    return QString();
}

}  // namespace palquin::pass
