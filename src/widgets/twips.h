#pragma once
// The windows are designed in twips; the screen takes device-independent
// pixels, 15 twips to one, so Qt's high-DPI scaling keeps the proportions.

#include <QRectF>

class QWidget;

namespace palquin::widgets {

inline constexpr float kTwipsPerPixel = 15.0f;

int toPixels(double twips);
// Gives a control its design place and size.
void placeTwips(QWidget* widget, const QRectF& twips);
// How many pixels a top-level window's place or size can come back off by
// once the window system has it: none at a scale of 1; one at any other,
// where each conversion between Qt's pixels and the system's rounds.
int scalingSlack(const QWidget* window);

}  // namespace palquin::widgets
