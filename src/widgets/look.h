#pragma once
// What every window shares in look: the font, colours, the mask of a Pass,
// message boxes.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace palquin::widgets {

// The title of every message box of the program.
inline const QString kProgramTitle = QStringLiteral("Palquin");

// Colours both windows use.
inline constexpr QColor kPink{255, 192, 192};
inline constexpr QColor kWhite{255, 255, 255};
// The colour the system gives scroll bars.
inline constexpr QColor kScrollBarGrey{200, 200, 200};

// Gives a widget one colour of its palette.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// The one mask character wherever a Pass is shown.
inline constexpr QChar kMaskChar{0x25CF};  // ●

// What a Pass box shows while its Pass waits for the key from the keyring.
inline const QString kPassWaiting = QStringLiteral("キーリングの応答待ち…");

// How many characters the user sees in a text: a base character with its
// combining marks, or emoji joined into one, is one.
int visibleLength(const QString& text);
// One mask character per character of the Pass, as the user sees them.
QString masked(const QString& pass);

// The UI's Gothic face at the given size: the designed face where it is
// installed, else an installed Japanese Gothic.
QFont gothicFont(double pointSize);

// Has Qt draw its own texts (a line edit's menu, standard buttons) in
// Japanese, as the rest of the UI, whatever the system's language: Qt's
// translation from qt6-translations-l10n. False when it is not installed.
bool loadToolkitTranslation();

// A modal box with an OK button, no icon, titled with the program's title.
void showNotice(QWidget* parent, const QString& text);
// The same, not modal, for a notice raised inside a mouse gesture: it must
// not run an event loop in the middle of the handler.
void showNoticeLater(QWidget* parent, const QString& text);
// showNoticeLater, once a run for each text: what the user has been told
// once is not told again, from either window. The box does not take the
// focus: it may come up while a paste is on its way to another window.
void showNoticeOnce(QWidget* parent, const QString& text);
// Forgets the notices shown, as at the start of a run (for tests).
void forgetNoticesShown();

}  // namespace palquin::widgets
