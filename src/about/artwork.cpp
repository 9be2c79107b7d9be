#include "about/artwork.h"

#include "widgets/look.h"

#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace palquin::about {

namespace {

// The icon is drawn on a 32-unit grid and scaled to the size asked.
constexpr qreal kGrid = 32;

const QColor kShackleEdge{61, 70, 84};
const QColor kShackle{176, 186, 200};
const QColor kBodyTop{92, 160, 234};
const QColor kBodyBottom{29, 79, 156};
const QColor kBodyEdge{19, 58, 120};
const QColor kBodyInset{255, 255, 255, 140};
const QColor kKeyhole{236, 245, 255};

const QColor kGround{255, 255, 255};
const QColor kLattice{226, 229, 233};
const QColor kLettering{186, 212, 245};
const QColor kFrame{0, 0, 0};

// Places on the grid. The small form, for 16 pixels, puts its edges on whole
// pixels and leaves out the thin lines, which would only smudge there.
struct PadlockShape {
    qreal legLeft, legRight, legBottom, arcTop, shackleWidth;
    QRectF body;
    qreal bodyEdge;
    bool fine;
};

const PadlockShape kLargeShape{10.5, 21.5, 17, 5, 4.6, {5.5, 14.5, 21, 15}, 1, true};
const PadlockShape kSmallShape{10, 22, 17, 4, 4, {5, 15, 22, 14}, 2, false};

void paintPadlock(QPainter& p, qreal side)
{
    const PadlockShape& shape = side >= 24 ? kLargeShape : kSmallShape;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / kGrid, side / kGrid);

    const qreal span = shape.legRight - shape.legLeft;
    QPainterPath shackle;
    shackle.moveTo(shape.legLeft, shape.legBottom);
    shackle.lineTo(shape.legLeft, shape.arcTop + span / 2);
    shackle.arcTo(QRectF(shape.legLeft, shape.arcTop, span, span), 180, -180);
    shackle.lineTo(shape.legRight, shape.legBottom);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kShackleEdge, shape.shackleWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    if (shape.fine) {
        p.setPen(QPen(kShackle, shape.shackleWidth - 2, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(shackle);
    }

    QLinearGradient ground(shape.body.topLeft(), shape.body.bottomLeft());
    ground.setColorAt(0, kBodyTop);
    ground.setColorAt(1, kBodyBottom);
    p.setBrush(ground);
    p.setPen(QPen(kBodyEdge, shape.bodyEdge));
    p.drawRoundedRect(shape.body, 3, 3);

    if (shape.fine) {
        // An inner line along the body: the double frame of the about window.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kBodyInset, 0.8));
        p.drawRoundedRect(shape.body.adjusted(2, 2, -2, -2), 1.5, 1.5);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(kKeyhole);
    if (shape.fine) {
        p.drawEllipse(QPointF(16, 20.3), 2.5, 2.5);
        p.drawPolygon(QPolygonF({{15.1, 21.5}, {16.9, 21.5}, {17.6, 26}, {14.4, 26}}));
    } else {
        p.drawRect(QRectF(14, 18, 4, 8));  // a slot: a round hole would be one pixel
    }
    p.restore();
}

class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        painter->save();
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        paintPadlock(*painter, side);
        painter->restore();
    }

    // The base class leaves the pixmap's ground undefined.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paint(&painter, image.rect(), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("palquin.program"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return programIconSizes(); }
};

}  // namespace

QIcon programIcon() { return QIcon(new ProgramIconEngine); }

QList<QSize> programIconSizes()
{
    return {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
}

void paintAboutBackground(QPainter& p)
{
    const QRectF all(QPointF(0, 0), kBackgroundSize);
    p.save();
    p.setClipRect(all);
    p.fillRect(all, kGround);
    p.setRenderHint(QPainter::Antialiasing);

    // A lattice of diagonals, one every 12 pixels each way.
    p.setPen(QPen(kLattice, 1));
    const qreal h = all.height();
    for (qreal x = -h; x < all.width() + h; x += 12) {
        p.drawLine(QPointF(x, 0), QPointF(x + h, h));
        p.drawLine(QPointF(x + h, 0), QPointF(x, h));
    }

    // A serif where one is installed (Debian's fontconfig brings DejaVu),
    // else the UI's Gothic.
    QFont face = widgets::gothicFont(12);
    face.setFamilies(QStringList{QStringLiteral("DejaVu Serif")} + face.families());
    face.setPixelSize(34);
    face.setBold(true);
    face.setItalic(true);
    p.setFont(face);
    p.setPen(kLettering);
    p.drawText(all.adjusted(0, 0, -10, -5), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("Palquin"));

    // Two one-pixel lines with one pixel of ground between them; half-pixel
    // places keep them sharp.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kFrame, 1));
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    p.drawRect(all.adjusted(2.5, 2.5, -2.5, -2.5));
    p.restore();
}

QPixmap aboutBackground(qreal devicePixelRatio)
{
    QPixmap picture(kBackgroundSize * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&picture);
    paintAboutBackground(painter);
    return picture;
}

}  // namespace palquin::about
