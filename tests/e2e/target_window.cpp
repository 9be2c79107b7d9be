// A window to paste into: one text field whose text is written to a file
// at every change, so a test can see what arrived.
#include <QApplication>
#include <QFile>
#include <QLineEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("palquin-e2e-target"));
    edit.resize(300, 40);
    edit.move(600, 400);
    QObject::connect(&edit, &QLineEdit::textChanged, [&](const QString& text) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    });
    edit.show();
    return app.exec();
}
