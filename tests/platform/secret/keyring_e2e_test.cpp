// The Pass protection against a real keyring (gnome-keyring's secret service),
// run by tests/scripts/with-keyring.sh in a session of its own.

#include "data/pass.h"
#include "platform/fake/fake_platform.h"
#include "platform/secret/keystore.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace palquin;
using namespace std::chrono_literals;

namespace {

// The Secret Service's Secret struct (oayays), to hand gnome-keyring the
// password of the test keyring.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& out, const Secret& s)
{
    out.beginStructure();
    out << s.session << s.parameters << s.value << s.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Secret& s)
{
    in.beginStructure();
    in >> s.session >> s.parameters >> s.value >> s.contentType;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(Secret)

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

// The fake services, with the keyring's store for the key store.
class KeyringPlatform : public platform::FakePlatform {
public:
    void useStore(std::unique_ptr<platform::KeyStore> next)
    {
        store_ = std::move(next);
        platform::Services services = this->services();
        services.keyStore = store_.get();
        platform::setCurrent(&services);
    }

private:
    std::unique_ptr<platform::KeyStore> store_;
};

platform::KeychainOptions options()
{
    platform::KeychainOptions o;
    o.service = QStringLiteral("palquin-e2e");
    o.readBound = 5s;
    o.writeBound = 5s;
    return o;
}

QString lockLogin()
{
    QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage reply =
        service.call(QStringLiteral("Lock"),
                     QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)}));
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

// Unlocks without a prompt, as the user would at one.
QString unlockLogin()
{
    QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() == QDBusMessage::ErrorMessage || opened.arguments().size() != 2)
        return opened.errorMessage();
    Secret secret;
    secret.session = opened.arguments().at(1).value<QDBusObjectPath>();
    secret.value = qgetenv("PALQUIN_KEYRING_PASSWORD");
    secret.contentType = QStringLiteral("text/plain");
    QDBusInterface internal(
        kSecrets, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
    const QDBusMessage unlocked =
        internal.call(QStringLiteral("UnlockWithMasterPassword"),
                      QVariant::fromValue(QDBusObjectPath(kLogin)), QVariant::fromValue(secret));
    return unlocked.type() == QDBusMessage::ErrorMessage ? unlocked.errorMessage() : QString();
}

class Keyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PALQUIN_KEYRING_PASSWORD"))
            << "run through tests/scripts/with-keyring.sh";
        ASSERT_TRUE(dir_.isValid());
        platform_.folder = dir_.path();
        platform_.useStore(nullptr);
    }
    void TearDown() override
    {
        pass::ForgetKey();
        platform::setCurrent(nullptr);
    }

    // As a new run of the program: a fresh key store, the key read again.
    bool restart()
    {
        pass::ForgetKey();
        platform_.useStore(platform::createKeychainKeyStore(options()));
        return palquin::testing::reloadKey();
    }

    QTemporaryDir dir_;
    KeyringPlatform platform_;
};

}  // namespace

TEST_F(Keyring, KeepsOneKeyAcrossRunsAndNeverReplacesItAfterANotFound)
{
    const QString first = QStringLiteral("最初の Pass");
    const QString second = QStringLiteral("second pass");
    const pass::Entry entry{QStringLiteral("銀行"), QStringLiteral("taro")};

    // A new keyring holds no key; the first protect makes it.
    EXPECT_FALSE(restart());
    const auto sealed = palquin::testing::protectNow(first, entry);
    const auto& stored = sealed.stored;
    ASSERT_TRUE(stored) << int(sealed.problem);

    ASSERT_TRUE(restart());
    EXPECT_EQ(pass::UnprotectPass(*stored, entry).pass, first);
    const platform::KeyResult original =
        palquin::testing::readKeyNow(*platform::createKeychainKeyStore(options()));
    ASSERT_EQ(original.status, platform::KeyStatus::Ok);

    // Locked, the keyring says "not found" and refuses to store anything;
    // the user is told it is locked, not that it cannot be reached.
    ASSERT_EQ(lockLogin(), QString());
    EXPECT_FALSE(restart());
    const pass::Opened locked = pass::UnprotectPass(*stored, entry);
    EXPECT_EQ(locked.pass, QString());
    EXPECT_EQ(locked.problem, pass::Problem::OpenLocked);
    const auto refused = palquin::testing::protectNow(second, entry);
    EXPECT_FALSE(refused.stored);
    EXPECT_EQ(refused.problem, pass::Problem::ProtectLocked);

    // Unlocked after that "not found", as at an unlock prompt: the next
    // protect must find and use the key that was there all along.
    ASSERT_EQ(unlockLogin(), QString());
    const auto sealedLater = palquin::testing::protectNow(second, entry);
    const auto& storedLater = sealedLater.stored;
    ASSERT_TRUE(storedLater) << int(sealedLater.problem);

    ASSERT_TRUE(restart());
    EXPECT_EQ(pass::UnprotectPass(*stored, entry).pass, first);
    EXPECT_EQ(pass::UnprotectPass(*storedLater, entry).pass, second);
    const platform::KeyResult now =
        palquin::testing::readKeyNow(*platform::createKeychainKeyStore(options()));
    ASSERT_EQ(now.status, platform::KeyStatus::Ok);
    EXPECT_EQ(now.id, original.id);
    EXPECT_EQ(now.key.view().toByteArray(), original.key.view().toByteArray());
}

// The process that owns the keyring service's name, or 0.
uint keyringDaemon()
{
    QDBusInterface bus(QStringLiteral("org.freedesktop.DBus"),
                       QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"));
    const QDBusReply<uint> pid = bus.call(QStringLiteral("GetConnectionUnixProcessID"), kSecrets);
    return pid.isValid() ? pid.value() : 0;
}

// Last, as it leaves the session without its daemon: the service dies while
// a call waits on it (stopped first, so the call is surely in flight). The
// call says the service is gone: not that it timed out, nor that the keyring
// is locked, as the fresh daemon D-Bus would start in its place is.
TEST_F(Keyring, ADaemonThatDiesMidCallIsToldAsGone)
{
    restart();  // the service has answered in this run
    const uint daemon = keyringDaemon();
    ASSERT_NE(daemon, 0u);
    ASSERT_EQ(::kill(pid_t(daemon), SIGSTOP), 0);
    auto answer = std::make_shared<std::optional<platform::KeyResult>>();
    const auto store = platform::createKeychainKeyStore(options());
    store->readKey([answer](platform::KeyResult r) { answer->emplace(std::move(r)); });
    palquin::testing::runUntil([] { return false; }, 500);
    ASSERT_FALSE(answer->has_value());
    ASSERT_EQ(::kill(pid_t(daemon), SIGKILL), 0);
    ASSERT_TRUE(palquin::testing::runUntil([&] { return answer->has_value(); }));
    EXPECT_EQ((*answer)->status, platform::KeyStatus::Gone) << qPrintable((*answer)->detail);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Secret>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
