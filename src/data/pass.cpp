/*
 * Seals a Pass into the stored text of its entry and opens it again, under one key held in memory
 * for the whole process. The key, its id, the outcome of the last read and the protects waiting
 * for a key share one HeldKey, reached through held(). When the keyring answers, hold() stores a
 * key and settle() lets the waiting protects go on and tells the listeners. Opening looks only at
 * what is held at that moment and gives a reason when that is not enough, while protecting may
 * queue or have a key made first. Until a read or a making has been started, opening a protected
 * value gives OpenNoKeyring.
 */
#include "data/pass.h"

#include "platform/platform.h"

#include <QList>
#include <QtEndian>

#include <utility>

namespace palquin::pass {

namespace {

using platform::KeyStatus;
namespace seal = platform::seal;

constexpr int kIdBytes = platform::KeyStore::kKeyIdBytes;
// Sealing and opening share these options, and values already stored depend on them. kStoredBytes
// is a multiple of 3, so a whole value has no padding to leave out.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// A protect that comes before StartKeyRead goes from Unread straight to Making, and one that finds
// no key after a failed read goes from Settled back to Making. ForgetKey returns to Unread from
// any state.
enum class KeyState {
    Unread,  // StartKeyRead not called yet
    Reading,  // the start-up read is on its way
    Making,  // a protect found no key and the keyring is making one
    Settled,  // a key is held, or the reason none is in `status`
};

struct HeldKey {
    KeyState state = KeyState::Unread;
    KeyStatus status = KeyStatus::Failed;  // of the last read, when no key is held
    seal::LockedBytes key;
    QByteArray id;
    // Bumped by ForgetKey, so an answer for a forgotten key is dropped.
    int generation = 0;
    // Protects that came while the key was on its way, in order.
    QList<std::function<void()>> waiting;

    // Asks for the key itself, not for the state: Settled may also mean that no key came.
    bool holds() const { return !key.isNull(); }
    bool pending() const { return state == KeyState::Reading || state == KeyState::Making; }
};

HeldKey& held()
{
    // One instance, built at first use. No lock guards it, so callers and keyring answers must
    // share one thread.
    static HeldKey key;
    return key;
}

void hold(platform::KeyResult&& result)
{
    HeldKey& h = held();
    h.status = result.status;
    h.key = std::move(result.key);
    // Only the key was moved out above, so the status and id of the result can still be read. The
    // id stays empty unless a key came with it.
    h.id = result.status == KeyStatus::Ok ? result.id : QByteArray();
}

// The key's reading or making has ended: run what waited for it, then tell
// the windows.
void settle()
{
    HeldKey& h = held();
    // Must come before the waiting protects run: they would find the key still pending and queue
    // themselves again.
    h.state = KeyState::Settled;
    // Taken out of the shared list first, because running a protect can add to that list. With
    // three waiting and no key found, the first starts a making, and the other two queue again in
    // their order until it ends.
    const QList<std::function<void()>> waiting = std::exchange(h.waiting, {});
    for (const auto& next : waiting)
        next();
    emit keyEvents().keySettled();
}

// What is sealed with the Pass besides, so that none of it can be changed
// unnoticed: the mark and the key id, and in the bound form the entry's name
// and ID, each as UTF-8 after its length, so that no two entries give the
// same bytes.
QByteArray unboundData(const QByteArray& id) { return QByteArray(kUnboundMarkText) + id; }

QByteArray boundData(const QByteArray& id, const Entry& entry)
{
    QByteArray data = QByteArray(kMarkText) + id;
    for (const QString* text : {&entry.name, &entry.id}) {
        const QByteArray utf8 = text->toUtf8();
        // Big-endian, so that the bytes do not depend on the machine. Name "ab" with ID "c" gives
        // 0 0 0 2 a b 0 0 0 1 c, but "a" with "bc" gives 0 0 0 1 a 0 0 0 2 b c. Any change to this
        // layout stops stored Passes from opening.
        const quint32 length = qToBigEndian(quint32(utf8.size()));
        data += QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + utf8;
    }
    return data;
}

// For use when no key is held. The state is asked before the status, which is still the initial
// Failed until a read has ended and would be told as a keyring error.
Problem openProblemOf(const HeldKey& h)
{
    if (h.pending())
        return Problem::OpenKeyPending;
    if (h.state == KeyState::Unread)
        return Problem::OpenNoKeyring;
    switch (h.status) {
        case KeyStatus::NotFound:
            return Problem::OpenNoKey;
        case KeyStatus::Locked:
            return Problem::OpenLocked;
        case KeyStatus::Unreachable:
            return Problem::OpenNoKeyring;
        case KeyStatus::Gone:
            return Problem::OpenKeyringGone;
        case KeyStatus::TimedOut:
        // Protecting tells these two apart, but opening gives one reason for both.
        case KeyStatus::Busy:
            return Problem::OpenNoAnswer;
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
            return Problem::ProtectNoKeyring;
        case KeyStatus::Gone:
            return Problem::ProtectKeyringGone;
        case KeyStatus::TimedOut:
            return Problem::ProtectNoAnswer;
        case KeyStatus::Busy:
            return Problem::ProtectKeyringBusy;
        case KeyStatus::Locked:
            return Problem::ProtectLocked;
        // Here the answer comes from createKey, where a missing key is a refusal. After a read,
        // the same status only means that there is no key to open with.
        case KeyStatus::NotFound:
            return Problem::ProtectKeyNotFound;
        case KeyStatus::Ok:
        case KeyStatus::Failed:
            break;
    }
    return Problem::ProtectKeyringError;
}

Protected refused(Problem reason) { return {std::nullopt, reason}; }

using Plain = std::shared_ptr<const seal::LockedBytes>;

// Needs a key to be held, which both callers make sure of. The Pass is padded to 138 bytes
// whatever its length, and the key id stands unsealed in front so that opening can compare it
// before trying the key.
Protected sealWithHeldKey(const seal::LockedBytes& plain, const Entry& entry)
{
    const HeldKey& h = held();
    const auto sealed = seal::sealPadded(h.key, plain.view(), kPaddedBytes, boundData(h.id, entry));
    if (!sealed)
        return refused(Problem::ProtectKeyringError);
    return {kMark + QString::fromLatin1((h.id + *sealed).toBase64(kBase64)), Problem::None};
}

void protectWhenSettled(const Plain& plain, const Entry& entry, const ProtectDone& done);

void makeKeyThenProtect(const Plain& plain, const Entry& entry, const ProtectDone& done)
{
    HeldKey& h = held();
    // Set before the keyring is asked, so that protects arriving from now on queue instead of
    // asking for another key.
    h.state = KeyState::Making;
    const int generation = h.generation;
    // The answer may come long after this call has returned, so everything is captured by value;
    // the shared pointer keeps the locked copy of the Pass alive until then.
    platform::keyStore().createKey([generation, plain, entry, done](platform::KeyResult made) {
        // ForgetKey ran meanwhile. There is no settle() here, since the state now belongs to a
        // later generation that may have a read of its own on the way.
        if (held().generation != generation)
            return done(refused(Problem::ProtectKeyringError));
        const KeyStatus status = made.status;
        if (status == KeyStatus::Ok) {
            hold(std::move(made));
            done(sealWithHeldKey(*plain, entry));
        } else {
            // The held status is left as the last read set it, so opening goes on giving that
            // reason.
            done(refused(protectProblemOf(status)));
        }
        // Comes after the protect that asked for the key is done, so that it gets its result
        // before those queued behind it.
        settle();
    });
}

// Runs at once for a new protect and again from settle() for a queued one. Whatever the reason
// that no key is held, even a locked keyring at start-up, the keyring is asked anew, so a later
// protect can succeed.
void protectWhenSettled(const Plain& plain, const Entry& entry, const ProtectDone& done)
{
    HeldKey& h = held();
    if (h.pending()) {
        h.waiting.append([plain, entry, done] { protectWhenSettled(plain, entry, done); });
        return;
    }
    if (h.holds())
        return done(sealWithHeldKey(*plain, entry));
    makeKeyThenProtect(plain, entry, done);
}

}  // namespace

KeyEvents& keyEvents()
{
    static KeyEvents events;
    return events;
}

void StartKeyRead()
{
    HeldKey& h = held();
    // Also returns when a protect came first and is already having a key made.
    if (h.state != KeyState::Unread)
        return;
    h.state = KeyState::Reading;
    const int generation = h.generation;
    platform::keyStore().readKey([generation](platform::KeyResult result) {
        if (held().generation != generation)
            return;
        // Stored before settling, because the waiting protects and the listeners look at the held
        // key and status.
        hold(std::move(result));
        settle();
    });
}

bool KeyHeld() { return held().holds(); }

bool KeyPending() { return held().pending(); }

void ForgetKey()
{
    HeldKey& h = held();
    // Carried over the reset below. Were it to start at 0 again, an answer asked for under
    // generation 0 would match and bring the forgotten key back.
    const int generation = h.generation + 1;
    h = HeldKey();
    h.generation = generation;
}

bool isProtected(const QString& stored)
{
    return stored.startsWith(kMark) || stored.startsWith(kUnboundMark);
}

// The checks go from mark to shape, key, key id and seal, and the first to fail gives the reason.
// A value without a mark, an empty one included, needs no key.
Opened UnprotectPass(const QString& stored, const Entry& entry)
{
    if (!isProtected(stored))
        return {stored, Problem::None};
    const bool bound = stored.startsWith(kMark);

    // Shape first: a damaged text is damaged whatever the keyring holds.
    const QStringView body = QStringView(stored).mid(kMarkLength);
    // Without the abort option Qt skips characters outside the alphabet, and a damaged text could
    // pass as a shorter one.
    const auto decoded = QByteArray::fromBase64Encoding(
        body.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    // The exact size also guarantees that the id can be cut off the front further down.
    if (body.size() != kStoredLength - kMarkLength || !decoded
        || decoded.decoded.size() != kStoredBytes)
        return {QString(), Problem::OpenDamaged};

    const HeldKey& h = held();
    if (!h.holds())
        return {QString(), openProblemOf(h)};
    const QByteArray id = decoded.decoded.left(kIdBytes);
    // Compared before opening, because a wrong key would fail at the seal and be told as another
    // entry's Pass.
    if (id != h.id)
        return {QString(), Problem::OpenOtherKey};

    const auto plain = seal::openPadded(h.key, QByteArrayView(decoded.decoded).sliced(kIdBytes),
                                        bound ? boundData(id, entry) : unboundData(id));
    // Under the right key, a bound Pass that does not open was sealed for
    // another entry, or changed since: the seal cannot tell which.
    if (!plain)
        return {QString(), bound ? Problem::OpenOtherEntry : Problem::OpenDamaged};
    return {QString::fromUtf8(plain->view()), Problem::None};
}

void ProtectPass(const QString& pass, const Entry& entry, ProtectDone done)
{
    QByteArray utf8 = pass.toUtf8();
    // Counts bytes of UTF-8, not characters. This array is a clear copy in ordinary memory, so it
    // is wiped on both ways out.
    if (utf8.size() > kMaxPassBytes) {
        seal::wipe(utf8);
        return done(refused(Problem::ProtectTooLong));
    }
    // Kept in locked memory while the key is on its way.
    auto plain = std::make_shared<const seal::LockedBytes>(seal::LockedBytes::copyOf(utf8));
    seal::wipe(utf8);
    // Locked memory has no Problem of its own, so a null copy is told as a keyring error.
    if (plain->isNull())
        return done(refused(Problem::ProtectKeyringError));
    protectWhenSettled(plain, entry, done);
}

QString problemMessage(Problem problem)
{
    switch (problem) {
        case Problem::None:
            return QString();
        case Problem::OpenKeyPending:
            return QStringLiteral(
                "キーリングから Pass の鍵がまだ届いていないため、Pass を読み出せませんでした。キーリングがロック解除の入力を待っていないか確かめ、待っているときはロックを解除してください。鍵が届けば、そのまま Pass を使えます。");
        case Problem::OpenNoKeyring:
            return QStringLiteral(
                "キーリングのサービスに接続できないため、保存されている Pass を読み出せませんでした。gnome-keyring などのキーリングのサービスをインストールし、ログインし直してから、このプログラムを起動し直してください。");
        case Problem::OpenKeyringGone:
            return QStringLiteral(
                "キーリングのサービスが途中で終了したため、保存されている Pass を読み出せませんでした。ログインし直してから、このプログラムを起動し直してください。");
        case Problem::OpenNoAnswer:
            return QStringLiteral(
                "キーリングが時間内に応答しなかったため、保存されている Pass を読み出せませんでした。キーリングがロック解除の入力を待っていないか確かめ、このプログラムを起動し直してください。それでも応答しないときは、ログインし直してください。");
        case Problem::OpenLocked:
            return QStringLiteral(
                "キーリングがロックされているため、保存されている Pass を読み出せませんでした。キーリングのロックを解除してから、このプログラムを起動し直してください。");
        case Problem::OpenNoKey:
            return QStringLiteral(
                "このユーザーのキーリングに Pass の鍵が見つからないため、Pass を読み出せませんでした。別のユーザーか別のマシンで保存した date.ini なら、その鍵をこのキーリングに移してください。鍵が失われたときは、設定でエントリーの Pass を入力し直し、「変更」を押してください。");
        case Problem::OpenKeyringError:
            return QStringLiteral(
                "キーリングがエラーを返したため、保存されている Pass を読み出せませんでした。ログインし直してから、このプログラムを起動し直してください。");
        case Problem::OpenOtherKey:
            return QStringLiteral(
                "この Pass はこのユーザーのキーリングにない別の鍵で保護されているため、復号できませんでした。"
                "その鍵をこのキーリングに移すか、設定でこのエントリーの Pass を入力し直し、「変更」を押してください。");
        case Problem::OpenOtherEntry:
            return QStringLiteral(
                "この Pass はこのエントリーのものではないか、壊れているため、復号できませんでした。設定でこのエントリーの Pass を入力し直し、「変更」を押してください。");
        case Problem::OpenDamaged:
            return QStringLiteral(
                "保存されている Pass が壊れているため、復号できませんでした。設定でこのエントリーの Pass を入力し直し、「変更」を押してください。");
        // An ASCII character takes 1 byte and a full-width one 3, so the text names 137 and 137 /
        // 3 = 45: 45 of them take 135 bytes, and a 46th would make 138.
        case Problem::ProtectTooLong:
            return QStringLiteral(
                       "Pass が長すぎるため保存できません（半角 %1 文字、全角 %2 文字までです）。")
                .arg(kMaxPassBytes)
                .arg(kMaxPassBytes / 3);
        case Problem::ProtectNoKeyring:
            return QStringLiteral(
                "キーリングのサービスに接続できないため、Pass を保存できませんでした。gnome-keyring などのキーリングのサービスをインストールし、ログインし直してから、もう一度保存してください。");
        case Problem::ProtectKeyringGone:
            return QStringLiteral(
                "キーリングのサービスが途中で終了したため、Pass を保存できませんでした。ログインし直してから、もう一度保存してください。");
        case Problem::ProtectNoAnswer:
            return QStringLiteral(
                "キーリングが時間内に応答しなかったため、Pass を保存できませんでした。キーリングがロック解除の入力を待っていないか確かめ、もう一度保存してください。それでも応答しないときは、ログインし直してください。");
        case Problem::ProtectKeyringBusy:
            return QStringLiteral(
                "キーリングが前の問い合わせにまだ応答していないため、Pass を保存できませんでした。キーリングがロック解除の入力を待っていないか確かめ、しばらくしてからもう一度保存してください。それでも保存できないときは、ログインし直してください。");
        case Problem::ProtectLocked:
            return QStringLiteral(
                "キーリングがロックされている（またはロックの解除が取り消された）ため、Pass を保存できませんでした。キーリングのロックを解除してから、もう一度保存してください。");
        case Problem::ProtectKeyNotFound:
            return QStringLiteral(
                "キーリングにあるはずの Pass の鍵が見つからないため、新しい鍵は作らず、Pass を保存しませんでした。新しい鍵を作ると、なくなった鍵で保護した Pass は二度と読み出せなくなります。その鍵をキーリングに戻してから、もう一度保存してください。");
        case Problem::ProtectKeyringError:
            return QStringLiteral(
                "キーリングが鍵の書き込みを受け付けなかったため、Pass を保存できませんでした。もう一度保存してください。繰り返すときは、ログインし直してから保存してください。");
    }
    // The switch has no default, so a compiler can warn when a new Problem lacks its text.
    return QString();
}

}  // namespace palquin::pass
