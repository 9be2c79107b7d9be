// The Pass protection against a real keyring (gnome-keyring's secret service),
// run by tests/scripts/with-keyring.sh in a session of its own, inside
// with-x11.sh for a display its unlock prompt can come up on.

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
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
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

// The process that owns a name on the session bus, or 0.
uint ownerOf(const QString& name)
{
    QDBusInterface bus(QStringLiteral("org.freedesktop.DBus"),
                       QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"));
    const QDBusReply<uint> pid = bus.call(QStringLiteral("GetConnectionUnixProcessID"), name);
    return pid.isValid() ? pid.value() : 0;
}

// Last, as it leaves the session without the daemon it began with: the
// service dies while a call waits on it. The call says so at once: not that
// it timed out at its bound, nor that the keyring is locked, as the fresh
// daemon D-Bus would start in its place is.
TEST_F(Keyring, ADaemonThatDiesMidCallIsToldAsGoneAtOnce)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside tests/scripts/with-x11.sh";
    // The unlock prompt of a daemon the bus starts comes up on the test's display.
    QDBusInterface bus(QStringLiteral("org.freedesktop.DBus"),
                       QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"));
    const QMap<QString, QString> display{{"DISPLAY", qEnvironmentVariable("DISPLAY")},
                                         {"XAUTHORITY", qEnvironmentVariable("XAUTHORITY")}};
    ASSERT_EQ(bus.call(QStringLiteral("UpdateActivationEnvironment"), QVariant::fromValue(display))
                  .type(),
              QDBusMessage::ReplyMessage);
    restart();  // the service has answered in this run

    struct Case {
        const char* name;
        // Holds the daemon where a call waits on it, once the call is out.
        std::function<bool(uint daemon)> hold;
    };
    const Case cases[] = {
        {"stopped", [](uint daemon) { return ::kill(pid_t(daemon), SIGSTOP) == 0; }},
        // The daemon D-Bus starts in the first one's place has the keyring
        // from disk, locked: the read waits at its unlock prompt, which the
        // keyring library waits on for ever once the daemon is gone.
        {"at its unlock prompt",
         [](uint) {
             return palquin::testing::runUntil(
                 [] { return ownerOf(QStringLiteral("org.gnome.keyring.SystemPrompter")) != 0; },
                 10000);
         }},
    };
    const int halfBoundMs = int(options().readBound.count() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = std::make_shared<std::optional<platform::KeyResult>>();
        const auto store = platform::createKeychainKeyStore(options());
        store->readKey([answer](platform::KeyResult r) { answer->emplace(std::move(r)); });
        // The read reaches the daemon, or has one started.
        ASSERT_TRUE(palquin::testing::runUntil([] { return ownerOf(kSecrets) != 0; }, 10000));
        const uint daemon = ownerOf(kSecrets);
        ASSERT_TRUE(c.hold(daemon));
        palquin::testing::runUntil([] { return false; }, 300);
        ASSERT_FALSE(answer->has_value()) << "the call did not wait on the daemon";
        ASSERT_EQ(::kill(pid_t(daemon), SIGKILL), 0);
        ASSERT_TRUE(palquin::testing::runUntil([&] { return answer->has_value(); }, halfBoundMs))
            << "the call waited for its bound";
        EXPECT_EQ((*answer)->status, platform::KeyStatus::Gone) << qPrintable((*answer)->detail);
        // The keyring library's own end of a call to a stopped daemon comes
        // just after, and frees qtkeychain's queue for the next case.
        palquin::testing::runUntil([] { return false; }, 1000);
    }
    // The call left at the prompt holds qtkeychain's queue for good: the
    // next one is not made, and says why.
    EXPECT_EQ(palquin::testing::readKeyNow(*platform::createKeychainKeyStore(options())).status,
              platform::KeyStatus::Gone);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
