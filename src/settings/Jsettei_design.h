#pragma once
// The settings window's design: places and sizes in twips (15 to a
// device-independent pixel), colours and texts.

#include "widgets/look.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace palquin::settings::design {

inline const QString kCaption = QStringLiteral("設定");
// After a name in a list that the file holds more of than a read gives.
inline const QString kCutMark = QStringLiteral("…");
// The tooltip of a box filled with such a value.
inline const QString kShownCut = QStringLiteral(
    "長すぎるため途中までを表示しています。変えなければ date.ini の値はそのまま残ります");

// Client area.
inline constexpr float kClientWidth = 5880;
inline constexpr float kClientHeight = 3930;

// left, top, width, height of the client area
inline constexpr QRectF kFrame1{0, 120, 3015, 3135};
inline constexpr QRectF kLName{120, 360, 2775, 1860};
inline constexpr QRectF kCLtuika{120, 2280, 705, 495};
inline constexpr QRectF kCNamehenkou{810, 2280, 705, 495};
inline constexpr QRectF kCLsakujo{1500, 2280, 660, 495};
inline constexpr QRectF kCLup{2150, 2280, 660, 255};
inline constexpr QRectF kCLdown{2150, 2520, 660, 255};
inline constexpr QRectF kTtuika{120, 2880, 2775, 270};
inline constexpr QRectF kCommand1{120, 3360, 975, 465};
inline constexpr QRectF kCver{1080, 3360, 1815, 225};
inline constexpr QRectF kCommand3{1080, 3570, 1815, 255};
inline constexpr QRectF kLabel1{3120, 120, 2535, 255};
inline constexpr QRectF kList{3120, 360, 1695, 1860};
inline constexpr QRectF kCup{4920, 360, 670, 255};
inline constexpr QRectF kCdown{4920, 600, 670, 255};
inline constexpr QRectF kCallup{4920, 840, 670, 255};
inline constexpr QRectF kCalldown{4920, 1080, 670, 255};
inline constexpr QRectF kCsakujo{4920, 1320, 670, 255};
inline constexpr QRectF kCsclear{4920, 1560, 670, 255};
inline constexpr QRectF kLabel2_3{3120, 2280, 2610, 225};
inline constexpr QRectF kLabel2_0{3120, 2520, 1530, 225};
inline constexpr QRectF kTuikaName{3120, 2715, 2415, 270};
inline constexpr QRectF kLabel2_1{3120, 3075, 165, 180};
inline constexpr QRectF kTuikaId{3360, 3050, 1455, 270};
inline constexpr QRectF kCtuika{4920, 3120, 670, 255};
inline constexpr QRectF kLabel2_2{3120, 3360, 375, 180};
inline constexpr QRectF kTuikaPass{3600, 3330, 1215, 270};
inline constexpr QRectF kChenkou{4920, 3360, 670, 255};
inline constexpr QRectF kCommand2{3120, 3640, 2475, 255};

inline const QString kFrame1Text = QStringLiteral("ジャンル設定ボックス");
inline const QString kCLtuikaText = QStringLiteral("新規");
inline const QString kCNamehenkouText = QStringLiteral("変更");
inline const QString kCLsakujoText = QStringLiteral("削除");
inline const QString kUpText = QStringLiteral("１つ上");
inline const QString kDownText = QStringLiteral("１つ下");
inline const QString kCommand1Text = QStringLiteral("設定終了");
inline const QString kCverText = QStringLiteral("バージョン");
inline const QString kCommand3Text = QStringLiteral("最新版をゲット");
inline const QString kLabel1Text = QStringLiteral("登録 認証PASS 設定");
inline const QString kCallupText = QStringLiteral("１番上");
inline const QString kCalldownText = QStringLiteral("１番下");
inline const QString kCsakujoText = QStringLiteral("削除");
inline const QString kCsclearText = QStringLiteral("クリア");
inline const QString kLabel2_3Text = QStringLiteral("入力ボックス");
inline const QString kLabel2_0Text = QStringLiteral("表示名（サイト名等）");
inline const QString kLabel2_1Text = QStringLiteral("ID");
inline const QString kCtuikaText = QStringLiteral("追加");
inline const QString kLabel2_2Text = QStringLiteral("Pass");
inline const QString kChenkouText = QStringLiteral("変更");
inline const QString kCommand2Text = QStringLiteral("入力ボックスを空にする");

// What a screen reader says of the controls (the captions stay as they
// are): the lists, the boxes, and each button by what it acts on, so that
// the captions both sides share (変更, 削除, １つ上, １つ下) are told apart.
// A name holds its caption, as the user sees it.
inline const QString kLNameName = QStringLiteral("ジャンル");
inline const QString kListName = QStringLiteral("認証Pass");
inline const QString kTtuikaName = QStringLiteral("ジャンル名");
inline const QString kTtuikaDescription = QStringLiteral("新規と変更で使うジャンルの名前");
inline const QString kTuikaNameName = QStringLiteral("表示名");
inline const QString kTuikaNameDescription = QStringLiteral("サイト名など、一覧に出る名前");
inline const QString kTuikaIdDescription = QStringLiteral("ログインに使う ID");
inline const QString kCLtuikaName = QStringLiteral("ジャンルを新規作成");
inline const QString kCNamehenkouName = QStringLiteral("ジャンル名を変更");
inline const QString kCLsakujoName = QStringLiteral("ジャンルを削除");
inline const QString kCLupName = QStringLiteral("ジャンルを１つ上へ");
inline const QString kCLdownName = QStringLiteral("ジャンルを１つ下へ");
inline const QString kCupName = QStringLiteral("認証Pass を１つ上へ");
inline const QString kCdownName = QStringLiteral("認証Pass を１つ下へ");
inline const QString kCallupName = QStringLiteral("認証Pass を１番上へ");
inline const QString kCalldownName = QStringLiteral("認証Pass を１番下へ");
inline const QString kCsakujoName = QStringLiteral("認証Pass を削除");
inline const QString kCsclearName = QStringLiteral("ジャンルの認証Pass をすべてクリア");
inline const QString kCtuikaName = QStringLiteral("認証Pass を追加");
inline const QString kChenkouName = QStringLiteral("認証Pass を変更");
inline const QString kCommand1Description =
    QStringLiteral("設定ウィンドウを閉じ、メインウィンドウに戻ります");
inline const QString kCverDescription = QStringLiteral("バージョン情報を表示します");
inline const QString kCommand3Description =
    QStringLiteral("Palquin の Web ページをブラウザーで開きます");

using widgets::kPink;
inline constexpr QColor kHeadingGrey{128, 128, 128};
using widgets::kWhite;
inline constexpr QColor kBlack{0, 0, 0};

inline constexpr double kListPointSize = 11.25;
inline constexpr double kWindowPointSize = 9;

// Message boxes.
using widgets::kProgramTitle;
inline const QString kAskDeleteEntry =
    QStringLiteral("選択中の 認証Pass が消えます\nよろしいですか？");
inline const QString kAskClearGenre =
    QStringLiteral("選択中のジャンルの全ての 認証Pass が消えます\nよろしいですか？");
inline const QString kAskDeleteGenreTitle =
    QStringLiteral("このジャンルに登録してある 認証Pass が全て消えます");
inline const QString kAskDeleteGenre = QStringLiteral(
    "このまま続けるとこのジャンルに登録してある 認証Pass が全て消えてしまいます。\n"
    "「このジャンルの 認証Pass はもう使わない！」と言う場合は「ＯＫ」を押してください。\n"
    "\n"
    "中止する場合は「キャンセル」を押してください");

// The name of a genre created with an empty name box.
inline const QString kNewGenreName = QStringLiteral("新規項目");

}  // namespace palquin::settings::design
