#include "widgets/twips.h"

#include <QWidget>

#include <cmath>

namespace palquin::widgets {

int toPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

void placeTwips(QWidget* widget, const QRectF& twips)
{
    widget->setGeometry(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()),
                        toPixels(twips.height()));
}

}  // namespace palquin::widgets
