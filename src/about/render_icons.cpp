// palquin_render_icons DIR SIZE...: writes the program icon as
// DIR/<size>x<size>/apps/palquin.png for each size, the icon theme's layout.

#include "about/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin as it is constructed. The
    // default lets the program run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: palquin_render_icons DIR SIZE...\n");
        return 2;
    }
    const QIcon icon = palquin::about::programIcon();
    for (int i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        // Sizes are handled in turn, so the icons before a bad one are already written.
        if (!ok || size <= 0) {
            std::fprintf(stderr, "palquin_render_icons: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = folder + QStringLiteral("/palquin.png");
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the icon does not cover its corners.
        image.fill(Qt::transparent);
        {
            // The painter's block ends before save, so no painter is active on the image then.
            QPainter painter(&image);
            icon.paint(&painter, image.rect());
        }
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "palquin_render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
