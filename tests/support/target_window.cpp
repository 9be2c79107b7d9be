// The other program of the X11 tests: a window with a text field to paste
// into, or a one-shot reader of the clipboard. It runs as a process of its
// own, so that the clipboard crosses between programs as it does for the user.
//
//   target_window window X Y [REFUSE]
//                              shows the field at X,Y; reports "window ID"
//                              once it is on screen and "text HEX" (UTF-8)
//                              at every change of the field. Once the file
//                              REFUSE exists, the window refuses the focus
//                              (its WM_HINTS say it takes no input, and Qt
//                              ignores the WM_TAKE_FOCUS it is sent) and
//                              reports "refusing": a window manager cannot
//                              activate it then
//   target_window clipboard    reports "formats A,B,...", "hint HEX" and
//                              "text HEX" of the clipboard, then ends
//
// With PALQUIN_TARGET_TIMES=1 each "text" report of the window ends in the
// wall-clock time of the change in microseconds, for the paste figure.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <time.h>

namespace {

void report(const char* key, const QByteArray& value)
{
    std::printf("%s %s\n", key, value.constData());
    std::fflush(stdout);
}

int readClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    report("formats", data ? data->formats().join(QLatin1Char(',')).toUtf8() : QByteArray());
    report("hint",
           data ? data->data(QStringLiteral("x-kde-passwordManagerHint")).toHex() : QByteArray());
    report("text", QGuiApplication::clipboard()->text().toUtf8().toHex());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("clipboard"))
        return readClipboard();

    QWidget window;
    window.setWindowTitle(QStringLiteral("paste target"));
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.setGeometry(args.value(2).toInt(), args.value(3).toInt(), 260, 80);
    const bool times = qEnvironmentVariableIntValue("PALQUIN_TARGET_TIMES") == 1;
    QObject::connect(field, &QLineEdit::textChanged, field, [times](const QString& text) {
        QByteArray line = text.toUtf8().toHex();
        if (times) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            line += ' ' + QByteArray::number(qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
        }
        report("text", line);
    });
    window.show();
    field->setFocus();
    // Reported once the window is mapped, so that the test can act on it.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            report("window", QByteArray::number(quint64(window.winId())));
            poll->stop();
        }
    });
    poll->start(10);
    if (const QString refuse = args.value(4); !refuse.isEmpty()) {
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, refuse] {
            if (!QFile::exists(refuse) || !window.windowHandle())
                return;
            window.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
            report("refusing", QByteArray());
            watch->stop();
        });
        watch->start(10);
    }
    return app.exec();
}
