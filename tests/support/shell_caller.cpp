// The program's stand-in in the GNOME Shell tests: installed where the
// program goes, it is the one caller the shell extension answers, and it
// calls the extension as the program will.
//
//   shell_caller [TITLE]   shows a window titled TITLE (so that the caller
//                          has a window of its own; none without a TITLE),
//                          says "ready" once the window is on screen, then
//                          reads calls on its standard input, one a line:
//                            METHOD [NUMBER...]
//                          the numbers being the method's arguments, and
//                          answers each with one line:
//                            ok [VALUE...]   (a window list as ID TITLE ...)
//                            error NAME
//
// Its calls block it for their time, a test tool's licence: the program
// itself never waits on the bus.

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString text(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return value.toString();
    // The one structured answer: a(us), a window list.
    QStringList items;
    const QDBusArgument list = value.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        uint id = 0;
        QString title;
        list.beginStructure();
        list >> id >> title;
        list.endStructure();
        items << QString::number(id) << title;
    }
    list.endArray();
    return items.join(QLatin1Char(' '));
}

void call(const QStringList& words)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.palquin.Shell"), QStringLiteral("/org/palquin/Shell"),
        QStringLiteral("org.palquin.Shell"), words.value(0));
    QVariantList args;
    for (int i = 1; i < words.size(); ++i) {
        // The window first, unsigned; the place after it, signed.
        if (i == 1)
            args << QVariant::fromValue(words[i].toUInt());
        else
            args << QVariant::fromValue(words[i].toInt());
    }
    message.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        say(QStringLiteral("error ") + reply.errorName());
        return;
    }
    QStringList out{QStringLiteral("ok")};
    for (const QVariant& value : reply.arguments())
        out << text(value);
    say(out.join(QLatin1Char(' ')));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = QCoreApplication::arguments().value(1);

    // Read as it comes, unbuffered: a line left in a stream's buffer would
    // wake no notifier.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QStringList words =
                QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            if (!words.isEmpty())
                call(words);
        }
    });

    QWidget window;
    QTimer shown;
    if (title.isEmpty()) {
        say(QStringLiteral("ready"));
        input.setEnabled(true);
    } else {
        window.setWindowTitle(title);
        window.resize(240, 120);
        window.show();
        QObject::connect(&shown, &QTimer::timeout, &app, [&] {
            if (!window.windowHandle() || !window.windowHandle()->isExposed())
                return;
            shown.stop();
            say(QStringLiteral("ready"));
            input.setEnabled(true);
        });
        shown.start(20);
    }
    return app.exec();
}
