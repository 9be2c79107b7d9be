#pragma once
// The main window's design: places and sizes in twips (15 to a
// device-independent pixel), colours and texts.

#include "widgets/look.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace palquin::mainwindow::design {

inline const QString kCaption = QStringLiteral("Palquin（Pass管理）");
inline const QString kAlreadyRunning = QStringLiteral("既に起動されています");
// A start refused since another user could let two copies run, each over
// the other's work: %1 is the folder or the file to put right.
inline const QString kFolderOpenToOthers = QStringLiteral(
    "このフォルダーはほかのユーザーも書き換えられるため、Palquin を起動できません。\n%1\n"
    "フォルダーの持ち主を自分にし、ほかのユーザーの書き込みを外してください（chmod go-w）。");
inline const QString kLockNotOurs = QStringLiteral(
    "起動の確認に使うファイルが Palquin の作ったままではないため、Palquin を起動できません。\n%1\n"
    "このファイルを削除してから、もう一度起動してください。");

// Client area at design.
inline constexpr float kClientWidth = 2775;
inline constexpr float kClientHeight = 2100;

// left, top, width, height
inline constexpr QRectF kFraSettei{0, 0, 2775, 255};
inline constexpr QRectF kTemae{0, 0, 1095, 255};  // inside the frame
inline constexpr QRectF kJidou{1080, 0, 855, 255};
inline constexpr QRectF kCsettei{1920, 0, 855, 255};
inline constexpr QRectF kLabelId{40, 340, 165, 180};
inline constexpr QRectF kViewId{240, 280, 975, 255};
inline constexpr QRectF kLabPass{1320, 340, 375, 180};
inline constexpr QRectF kViewPass{1800, 280, 975, 255};
inline constexpr QRectF kLName{0, 600, 1095, 1500};
inline constexpr QRectF kList{1200, 600, 1575, 1410};
inline constexpr QRectF kLab{0, 0, 1695, 375};

inline const QString kTemaeText = QStringLiteral("常に手前");
inline const QString kJidouText = QStringLiteral("隠れる");
inline const QString kCsetteiText = QStringLiteral("設定");
inline const QString kLabelIdText = QStringLiteral("ID");
inline const QString kLabPassText = QStringLiteral("Pass");
inline const QString kLabText = QStringLiteral("マウスをおいてね");

// What a screen reader says of the controls whose caption does not say it;
// the captions stay as they are.
inline const QString kFraSetteiName = QStringLiteral("ウィンドウの設定");
inline const QString kLNameName = QStringLiteral("ジャンル");
inline const QString kListName = QStringLiteral("認証Pass");
inline const QString kListKeys = QStringLiteral(
    "Enter で ID を、Shift+Enter で Pass を貼り付け、Ctrl+C で ID を、Ctrl+Shift+C で Pass をコピー");
inline const QString kViewIdDescription = QStringLiteral("選んだ認証Pass の ID");

// The entry list's menu (the menu key, Shift+F10); after the tab, the key
// that does the same.
inline const QString kMenuPasteId = QStringLiteral("ID を貼り付け\tEnter");
inline const QString kMenuPastePass = QStringLiteral("Pass を貼り付け\tShift+Enter");
inline const QString kMenuCopyId = QStringLiteral("ID をコピー\tCtrl+C");
inline const QString kMenuCopyPass = QStringLiteral("Pass をコピー\tCtrl+Shift+C");

// The background: the colour the system gives scroll bars.
inline constexpr QColor kBackground = widgets::kScrollBarGrey;
inline constexpr QColor kCheckBoxGrey{192, 192, 192};
inline constexpr QColor kLightCyan{192, 255, 255};
inline constexpr QColor kPaleYellow{255, 255, 192};
using widgets::kPink;
using widgets::kWhite;

inline constexpr int kTargetTimerMs = 200;
inline constexpr int kAutoHideTestMs = 500;

// Layout rules after every change of size (outer size, twips).
inline constexpr float kHiddenMaxHeight = 600;
inline constexpr float kHiddenMaxWidth = 100;
inline constexpr float kHiddenAskHeight = 660;
inline constexpr float kHiddenAskWidth = 100;
inline constexpr float kLeastHeight = 2505;
inline constexpr float kLeastWidth = 2900;
inline constexpr float kViewMargin = 900;
inline constexpr float kLabPassOffset = 150;
inline constexpr float kPassBoxOffset = 430;
inline constexpr float kListMargin = 1325;
inline constexpr float kFrameOffset = 1450;
inline constexpr float kListHeightMargin = 1000;

}  // namespace palquin::mainwindow::design
