// The key store of the program: the user's keyring through qtkeychain.

#include "platform/keystore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <cstring>

namespace palquin::platform {

namespace {

// qtkeychain runs its jobs one after another, process-wide. A job that
// outlives its bound is left running (deleting it would leave the keyring
// library calling into freed memory); every later job would queue behind it
// and hang too, so until it ends each call gives up at once.
std::shared_ptr<bool> g_overdueJobRunning;

bool overdueJobRunning() { return g_overdueJobRunning && *g_overdueJobRunning; }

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
        // as the codes above.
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

protected:
    Reply readEntry(const QString& name) override
    {
        auto* job = new QKeychain::ReadPasswordJob(options_.service);
        job->setKey(name);
        Reply reply;
        if (!run(job, options_.readBound, &reply))
            return reply;
        if (reply.status == KeyStatus::Ok) {
            const QByteArray data = job->binaryData();
            reply.value = seal::LockedBytes::copyOf(data);
            clearInPlace(data);
            if (reply.value.isNull() && !data.isEmpty()) {
                reply.status = KeyStatus::Failed;
                reply.detail = QStringLiteral("no locked memory for the key");
            }
        }
        delete job;
        return reply;
    }

    Reply writeEntry(const QString& name, const seal::LockedBytes& value) override
    {
        auto* job = new QKeychain::WritePasswordJob(options_.service);
        job->setKey(name);
        QByteArray data = value.view().toByteArray();
        job->setBinaryData(data);
        seal::wipe(data);
        Reply reply;
        if (run(job, options_.writeBound, &reply))
            delete job;
        return reply;
    }

private:
    // Runs `job` to its end or its bound. False when it is still running:
    // it then owns itself and goes when it ends.
    bool run(QKeychain::Job* job, std::chrono::milliseconds bound, Reply* reply)
    {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);  // never a plaintext store instead
        if (overdueJobRunning()) {
            delete job;  // never started
            reply->status = KeyStatus::TimedOut;
            reply->detail = QStringLiteral("an earlier keyring call has not ended");
            return false;
        }

        QEventLoop loop;
        bool finished = false;
        const auto done = QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(bound);
        job->start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        QObject::disconnect(done);

        if (!finished) {
            auto running = std::make_shared<bool>(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [running, job] {
                *running = false;
                job->deleteLater();
            });
            g_overdueJobRunning = running;
            reply->status = KeyStatus::TimedOut;
            reply->detail = QStringLiteral("the keyring did not answer within %1 ms")
                                .arg(qlonglong(bound.count()));
            return false;
        }
        reply->status = statusOf(job->error());
        if (reply->status != KeyStatus::Ok)
            reply->detail = job->errorString();
        return true;
    }

    KeychainOptions options_;
};

}  // namespace

std::unique_ptr<KeyStore> createKeychainKeyStore(const KeychainOptions& options)
{
    return std::make_unique<KeychainKeyStore>(options);
}

}  // namespace palquin::platform
