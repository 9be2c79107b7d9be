#pragma once
// The program's own pictures, drawn in code so they are sharp at any size
// and device pixel ratio: its icon and the about window's background.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

class QPainter;

namespace palquin::about {

// A padlock in the program's blue; every window's icon.
QIcon programIcon();
// The sizes the icon offers to the window system and the icon theme.
QList<QSize> programIconSizes();

// 256 × 80 device-independent pixels: a white ground crossed by faint grey
// lines, the program's name in large pale-blue letters, a thin double black
// frame along the edges.
inline constexpr QSize kBackgroundSize{256, 80};
QPixmap aboutBackground(qreal devicePixelRatio = 1.0);
// The same, painted in the painter's coordinates from (0, 0).
void paintAboutBackground(QPainter& painter);

}  // namespace palquin::about
