#include "about/wraplabel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace palquin::about {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' '); }

}  // namespace

qreal WrapLabel::linePitch() const
{
    // The face's nominal height, the pitch the text was designed with: the
    // extra leading of an installed Gothic face would push a second line of
    // the about window's label out of its box.
    return QFontInfo(font()).pixelSize();
}

QVector<WrapLabel::Line> WrapLabel::layoutLines() const
{
    const QString& s = text();
    const QFontMetricsF metrics(font());
    // A blank takes at least half an em, the half-width cell of the Gothic
    // faces the text was laid out in; a proportional face's narrow blank
    // would let a run of padding blanks pull the next word up a line.
    const qreal blank = std::max(metrics.horizontalAdvance(QLatin1Char(' ')), linePitch() / 2);
    const qreal room = contentsRect().width();

    QVector<Line> lines(1);
    qreal x = 0;
    qreal pending = 0;  // blanks since the last word
    int i = 0;
    while (i < s.size()) {
        if (isBlank(s[i])) {
            pending += blank;
            ++i;
            continue;
        }
        int end = i;
        while (end < s.size() && !isBlank(s[end]))
            ++end;
        const qreal width = metrics.horizontalAdvance(s.mid(i, end - i));
        if (!lines.last().isEmpty() && x + pending + width > room) {
            lines.append(Line());
            x = 0;
        } else {
            x += pending;
        }
        lines.last().append({i, end - i, x});
        x += width;
        pending = 0;
        i = end;
    }
    return lines;
}

QStringList WrapLabel::lines() const
{
    QStringList out;
    for (const Line& line : layoutLines()) {
        if (line.isEmpty()) {
            out << QString();
            continue;
        }
        const int start = line.first().start;
        out << text().mid(start, line.last().start + line.last().length - start);
    }
    return out;
}

void WrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRectF area = contentsRect();
    const qreal ascent = QFontMetricsF(font()).ascent();
    qreal baseline = area.top() + ascent;
    for (const Line& line : layoutLines()) {
        for (const Word& word : line)
            painter.drawText(QPointF(area.left() + word.x, baseline),
                             text().mid(word.start, word.length));
        baseline += linePitch();
    }
}

}  // namespace palquin::about
