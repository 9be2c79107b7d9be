// The program's entries in the test's keyring, as the Secret Service hands
// them out: one secret a line, as stored and, when that is base64, its bytes
// in hex. The end-to-end tests look for them where they must never be.
//
//   keyring_secrets SERVICE

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyring_secrets SERVICE\n");
        return 2;
    }
    using Attributes = QMap<QString, QString>;
    // QtDBus can only send a map of strings, a{ss} on the bus, once its type is registered; this
    // must precede the SearchItems call.
    qDBusRegisterMetaType<Attributes>();
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                           QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    // The "plain" algorithm leaves secrets unencrypted on the bus, so the values below are
    // readable as they come. Its input is a variant in the signature, hence the QDBusVariant
    // around the empty string.
    const QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    const Attributes attributes{{QStringLiteral("server"), QString::fromLocal8Bit(argv[1])}};
    const QDBusMessage found =
        service.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    // Both messages are printed, as the call that succeeded has an empty one.
    if (opened.type() == QDBusMessage::ErrorMessage || found.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "keyring_secrets: %s%s\n", qPrintable(opened.errorMessage()),
                     qPrintable(found.errorMessage()));
        return 1;
    }
    // OpenSession answers with the algorithm's output first and the session's path second.
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
    // SearchItems answers with two lists, unlocked items and then locked ones; only the first is
    // read.
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
    const QDBusMessage secrets = service.call(
        QStringLiteral("GetSecrets"), QVariant::fromValue(unlocked), QVariant::fromValue(session));
    if (secrets.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "keyring_secrets: %s\n", qPrintable(secrets.errorMessage()));
        return 1;
    }
    // a{o(oayays)}: item -> (session, parameters, value, content type)
    const auto map = secrets.arguments().at(0).value<QDBusArgument>();
    // The reads must follow the signature above step by step, as the argument is a stream.
    map.beginMap();
    while (!map.atEnd()) {
        QDBusObjectPath item, itemSession;
        QByteArray parameters, value;
        QString contentType;
        map.beginMapEntry();
        map >> item;
        map.beginStructure();
        map >> itemSession >> parameters >> value >> contentType;
        map.endStructure();
        map.endMapEntry();
        std::printf("%s\n", value.constData());
        // Decoding stops at the first character outside base64, so a secret like "a!b" gets one
        // line. "aGk=" gets a second, 6869. Ordinary text that happens to be valid base64, such as
        // "abcd", gets one too.
        const auto decoded =
            QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            std::printf("%s\n", decoded.decoded.toHex().constData());
    }
    map.endMap();
    return 0;
}
