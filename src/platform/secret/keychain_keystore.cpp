// The key store of the program: the user's keyring through qtkeychain.

#include "platform/secret/keystore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <utility>

namespace palquin::platform {

namespace {

// qtkeychain runs its jobs one after another, process-wide. A job that
// outlives its bound is left running (deleting it would leave the keyring
// library calling into freed memory); every later job would queue behind it
// and hang too, so until it ends each call gives up at once.
std::shared_ptr<bool> g_overdueJobRunning;

bool overdueJobRunning() { return g_overdueJobRunning && *g_overdueJobRunning; }

// How long the question "is the keyring locked?" may take; it is asked only
// after a call did not succeed, to tell the user the true reason.
constexpr int kLockQueryMs = 2000;

// Whether the keyring service has answered a call in this run.
bool g_serviceAnswered = false;

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Whether Qt's own connection to the session bus is up; only then is the bus
// asked anything directly. Qt's first connection to a bus that takes the
// connection and never speaks blocks its caller for good, so it is made
// once a run on a thread of its own, never the window's; a service that
// answered shows the bus speaks too.
bool g_busUp = false;

bool busUp() { return g_busUp || g_serviceAnswered; }

// Whether the service that answered has left the bus and none has taken its
// name since: a call behind one it left hanging is told so, not "busy".
bool g_serviceGone = false;

// The calls on their way, each with how it ends at once when the service
// leaves the bus: one that dies at an unlock prompt never answers them.
QHash<quint64, std::function<void()>>& callsInFlight()
{
    static QHash<quint64, std::function<void()>> calls;
    return calls;
}

void watchServiceLeaving()
{
    static QPointer<QDBusServiceWatcher> watcher;
    if (watcher || !busUp())
        return;
    watcher = new QDBusServiceWatcher(kSecretService, QDBusConnection::sessionBus(),
                                      QDBusServiceWatcher::WatchForOwnerChange,
                                      QCoreApplication::instance());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged,
                     [](const QString&, const QString&, const QString& owner) {
                         g_serviceGone = owner.isEmpty();
                         if (!g_serviceGone)
                             return;
                         const auto calls = std::exchange(callsInFlight(), {});
                         for (const auto& end : calls)
                             end();
                     });
}

void connectBusAside()
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    // Left to run out by itself if the bus never speaks: nothing waits for it.
    QThread* aside = QThread::create([] {
        const bool up = QDBusConnection::sessionBus().isConnected();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [up] {
                g_busUp = up;
                watchServiceLeaving();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(aside, &QThread::finished, aside, &QObject::deleteLater);
    aside->start();
}

// Whether a bus error says the peer is not on the bus, or left it while the
// call was on its way. The Secret Service backend hands these over only as
// the bus's own words (its error name, or GIO's text for a closed link).
bool saysServiceLeft(const QString& busWords)
{
    static const char* const kLeft[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown",
        "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.Disconnected",
        "disconnected from message bus",
        "The connection is closed",
    };
    for (const char* words : kLeft) {
        if (busWords.contains(QLatin1String(words)))
            return true;
    }
    return false;
}

// No service to a first call is none at all; one that answered before and
// has no owner now is gone: D-Bus would start a fresh one, locked, on the
// next call, and that is no keyring the user unlocked.
KeyStatus leftStatus() { return g_serviceAnswered ? KeyStatus::Gone : KeyStatus::Unreachable; }

bool answeredByService(QKeychain::Error error)
{
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound
        || error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
}

KeyStatus statusOf(QKeychain::Error error)
{
    switch (error) {
        case QKeychain::NoError:
            return KeyStatus::Ok;
        case QKeychain::EntryNotFound:
            return KeyStatus::NotFound;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return KeyStatus::Unreachable;
        case QKeychain::OtherError:
            // The Secret Service backend reports a missing bus, a missing or
            // crashed service and a D-Bus timeout this way, keyring errors proper
            // as the codes above. A locked keyring is told apart afterwards.
            return KeyStatus::Unreachable;
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            break;
    }
    return KeyStatus::Failed;
}

// Clears a buffer in place, even one shared with the job that produced it.
void clearInPlace(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::memset(const_cast<char*>(bytes.constData()), 0, size_t(bytes.size()));
}

class KeychainKeyStore final : public KeyStore {
public:
    explicit KeychainKeyStore(const KeychainOptions& options) : options_(options) {}
    ~KeychainKeyStore() override { *alive_ = false; }

protected:
    void readEntry(const QString& name, ReplyDone done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(options_.service);
        job->setKey(name);
        run(
            job, options_.readBound,
            [job](Reply* reply) {
                if (reply->status != KeyStatus::Ok)
                    return;
                const QByteArray data = job->binaryData();
                reply->value = seal::LockedBytes::copyOf(data);
                clearInPlace(data);
                if (reply->value.isNull() && !data.isEmpty()) {
                    reply->status = KeyStatus::Failed;
                    reply->detail = QStringLiteral("no locked memory for the key");
                }
            },
            done);
    }

    void writeEntry(const QString& name, const seal::LockedBytes& value, ReplyDone done) override
    {
        auto* job = new QKeychain::WritePasswordJob(options_.service);
        job->setKey(name);
        QByteArray data = value.view().toByteArray();
        job->setBinaryData(data);
        seal::wipe(data);
        run(job, options_.writeBound, nullptr, done);
    }

    void removeEntry(const QString& name, ReplyDone done) override
    {
        auto* job = new QKeychain::DeletePasswordJob(options_.service);
        job->setKey(name);
        run(job, options_.writeBound, nullptr, done);
    }

private:
    using Take = std::function<void(Reply*)>;

    // Starts `job` and hands its answer, or a time-out at its bound, to
    // `done`, once, always from an event of its own: never from inside this
    // call nor from inside qtkeychain's signal.
    void run(QKeychain::Job* job, std::chrono::milliseconds bound, Take take, ReplyDone done)
    {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);  // never a plaintext store instead
        if (overdueJobRunning()) {
            delete job;  // never started
            Reply reply;
            reply.status = g_serviceGone ? KeyStatus::Gone : KeyStatus::Busy;
            reply.detail = QStringLiteral("an earlier keyring call has not ended");
            return deliver(std::move(reply), done);
        }

        connectBusAside();
        watchServiceLeaving();
        static quint64 calls = 0;
        const quint64 call = ++calls;
        auto settled = std::make_shared<bool>(false);
        auto overdue = std::make_shared<bool>(false);
        auto* timer = new QTimer(job);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(
            job, &QKeychain::Job::finished, job,
            [this, alive = alive_, job, timer, settled, overdue, take, done, call] {
                job->deleteLater();
                callsInFlight().remove(call);
                if (*settled) {  // answered at last, after its bound
                    *overdue = false;
                    return;
                }
                *settled = true;
                timer->stop();
                Reply reply;
                reply.status = statusOf(job->error());
                if (reply.status != KeyStatus::Ok)
                    reply.detail = job->errorString();
                else if (take)
                    take(&reply);
                if (job->error() == QKeychain::OtherError && saysServiceLeft(reply.detail)) {
                    // Asking it whether it is locked would only
                    // start a fresh one.
                    reply.status = leftStatus();
                    if (*alive)
                        deliver(std::move(reply), done);
                    return;
                }
                if (answeredByService(job->error()))
                    g_serviceAnswered = true;
                if (*alive)
                    tellLockedApart(std::move(reply), done);
            });
        // Given up before its answer: the job is left to end by itself.
        auto giveUp = [this, alive = alive_, settled, overdue, done, call](Reply reply, bool ask) {
            if (*settled)
                return;
            callsInFlight().remove(call);
            *settled = true;
            *overdue = true;
            g_overdueJobRunning = overdue;
            if (!*alive)
                return;
            if (ask)
                tellLockedApart(std::move(reply), done);
            else
                deliver(std::move(reply), done);
        };
        QObject::connect(timer, &QTimer::timeout, job, [giveUp, bound] {
            Reply reply;
            reply.status = KeyStatus::TimedOut;
            reply.detail = QStringLiteral("the keyring did not answer within %1 ms")
                               .arg(qlonglong(bound.count()));
            giveUp(std::move(reply), true);
        });
        callsInFlight().insert(call, [giveUp] {
            Reply reply;
            reply.status = KeyStatus::Gone;
            reply.detail = QStringLiteral("the keyring service left the bus during the call");
            giveUp(std::move(reply), false);
        });
        timer->start(bound);
        job->start();
    }

    // A locked keyring answers "not found" to reads, fails writes (a
    // dismissed prompt comes back as an error of no particular kind), or
    // leaves them waiting on an unlock prompt: ask the Secret Service itself
    // whether its default collection is locked, so the user is told the truth.
    // The same question finds a service that is gone, whatever the call said.
    void tellLockedApart(Reply reply, ReplyDone done)
    {
        if (reply.status == KeyStatus::Ok || !busUp())
            return deliver(std::move(reply), done);
        QDBusMessage ask = QDBusMessage::createMethodCall(
            kSecretService, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        // Never starts a service that is not running: a fresh one is locked,
        // and would be told as the user's keyring being so.
        ask.setAutoStartService(false);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return deliver(std::move(reply), done);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, kLockQueryMs));
        auto held = std::make_shared<Reply>(std::move(reply));
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, watcher,
            [alive = alive_, watcher, held, done] {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusVariant> locked = *watcher;
                if (locked.isError() && saysServiceLeft(locked.error().name())) {
                    held->status = KeyStatus::Gone;
                    g_serviceGone = true;
                    held->detail += QStringLiteral(" (the keyring service is not on the bus)");
                } else if (locked.isValid() && locked.value().variant().toBool()) {
                    held->status = KeyStatus::Locked;
                    held->detail += QStringLiteral(" (the keyring is locked)");
                } else if (locked.isValid() && held->status == KeyStatus::Unreachable) {
                    // It answers, so it was reached: the call failed otherwise.
                    held->status = KeyStatus::Failed;
                }
                if (*alive)
                    done(std::move(*held));
            });
    }

    void deliver(Reply reply, ReplyDone done)
    {
        auto held = std::make_shared<Reply>(std::move(reply));
        QTimer::singleShot(0, [alive = alive_, held, done] {
            if (*alive)
                done(std::move(*held));
        });
    }

    KeychainOptions options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<KeyStore> createKeychainKeyStore(const KeychainOptions& options)
{
    return std::make_unique<KeychainKeyStore>(options);
}

}  // namespace palquin::platform
