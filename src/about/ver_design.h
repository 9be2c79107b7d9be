#pragma once
// The about window's design: places and sizes in twips (15 to a
// device-independent pixel), texts and the label's face.

#include "about/version.h"

#include <QChar>
#include <QLatin1String>
#include <QRectF>
#include <QString>

namespace palquin::about::design {

inline const QString kTitle = QStringLiteral("バージョン情報");

// The name, 21 blanks that push the rest onto the second line, then the
// credit and the version after one ideographic space.
inline const QString kLabel1Text = QStringLiteral("Palquin") + QString(21, QLatin1Char(' '))
    + QStringLiteral("（Pass管理）") + QChar(0x3000) + QStringLiteral("ver.")
    + QLatin1String(kVersion);
inline constexpr double kLabel1PointSize = 12;

// What a screen reader says of the label over the window and of the icon.
inline const QString kLabel2Name = QStringLiteral("バージョン情報を閉じる");
inline const QString kLabel2Description =
    QStringLiteral("クリックするか、Esc キーか Enter キーを押すと閉じます");
inline const QString kPicture1Name = QStringLiteral("Palquin のアイコン");

// Client area.
inline constexpr float kClientWidth = 3840;
inline constexpr float kClientHeight = 1200;

// left, top, width, height
inline constexpr QRectF kPicture1{960, 600, 480, 480};
inline constexpr QRectF kLabel2{0, 0, 3855, 1215};
inline constexpr QRectF kLabel1{120, 120, 3495, 495};

}  // namespace palquin::about::design
