// The program's icon and the about window's background.

#include "about/artwork.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace about = palquin::about;

namespace {

// The margin of blue over red shuts out white and the greys, whose channels are equal, and the
// floor on red shuts out deep blues: (170, 210, 255) passes, (255, 255, 255) does not.
bool isPaleBlue(QRgb c) { return qBlue(c) > 220 && qBlue(c) > qRed(c) + 30 && qRed(c) > 140; }
bool isFaintGrey(QRgb c)
{
    const int spread =
        std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
    // White has no spread either, so the upper bound keeps it out of this count.
    return spread < 12 && qGray(c) > 200 && qGray(c) < 250;
}

// A plain function pointer: a lambda given here must capture nothing.
int countPixels(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

TEST(ProgramIcon, IsDrawnAtEveryThemeSize)
{
    const QIcon icon = about::programIcon();
    for (int side : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        // The fixed points read below lie inside the image only at this size, so a mismatch ends
        // the test.
        ASSERT_EQ(image.size(), QSize(side, side));
        // A shape on a clear ground: opaque in the middle, clear at the corners.
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side * 3 / 4)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(side - 1, side - 1)), 0);
    }
}

TEST(ProgramIcon, IsDrawnAtTheScreensPixelRatio)
{
    const QPixmap sharp = about::programIcon().pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    // Drawn afresh at 64 pixels, not the 32-pixel picture blown up.
    EXPECT_EQ(sharp.toImage(), about::programIcon().pixmap(QSize(64, 64)).toImage());
}

TEST(ProgramIcon, ThemePicturesAreTheBuildsRendering)
{
    for (int side : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const QImage file(QStringLiteral(PALQUIN_ICON_DIR "/%1x%1/apps/palquin.png").arg(side));
        ASSERT_FALSE(file.isNull());
        // QImage's comparison takes the pixel format into account, so both sides are brought to
        // one format first.
        EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  about::programIcon()
                      .pixmap(QSize(side, side))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(AboutBackground, HasItsFrameGroundLinesAndLettering)
{
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap picture = about::aboutBackground(ratio);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(256, 80));
        const QImage image = picture.toImage();
        ASSERT_EQ(image.size(), QSize(256 * ratio, 80 * ratio));
        // Places in the frame scale with the ratio: from the left, the edge line starts at 0, the
        // gap at r and the inner line at 2 * r, which is 0, 2 and 4 at a ratio of 2.
        const int r = int(ratio);
        const int w = image.width(), h = image.height();
        // The double frame: edge line, one pixel of ground, inner line.
        for (QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 3, 0),
                         QPoint(w / 3, h - 1), QPoint(2 * r, h / 2), QPoint(w / 3, h - 1 - 2 * r)})
            EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        EXPECT_NE(image.pixel(1 * r, h / 2), qRgb(0, 0, 0));
        // The minimum counts are shares of the area, so they hold at both ratios: at 1, of 20480
        // pixels, more than 6826 must be white, 1024 faint grey and 512 pale blue.
        EXPECT_GT(countPixels(image, [](QRgb c) { return c == qRgb(255, 255, 255); }), w * h / 3);
        EXPECT_GT(countPixels(image, isFaintGrey), w * h / 20);
        EXPECT_GT(countPixels(image, isPaleBlue), w * h / 40);
    }
}

TEST(AboutBackground, PaintsAtThePaintersPlace)
{
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.translate(10, 10);
        about::paintAboutBackground(painter);
    }
    // Moved by 10, a picture 256 wide covers columns 10 to 265: those two carry its black edge,
    // and their outer neighbours keep the red fill.
    EXPECT_EQ(image.pixel(9, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(265, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(266, 50), qRgb(255, 0, 0));
}

}  // namespace
