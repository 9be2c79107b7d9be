/*
 * Turns twips into whole pixels by rounding to nearest: 100 twips become 7 pixels.
 */
#include "widgets/twips.h"

#include <QWidget>

#include <cmath>

namespace palquin::widgets {

int toPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

void placeTwips(QWidget* widget, const QRectF& twips)
{
    // Each number rounds alone, so rectangles that touch in twips can land a pixel apart.
    widget->setGeometry(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()),
                        toPixels(twips.height()));
}

int scalingSlack(const QWidget* window) { return window->devicePixelRatioF() == 1.0 ? 0 : 1; }

}  // namespace palquin::widgets
