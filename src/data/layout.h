#pragma once
// The sections and keys of date.ini and the texts of the numbers kept there.
// Every window names a key through here, never by a literal of its own.
// What each key holds, and its traps, is in docs/glossary.md.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace palquin::layout {

// Section of the main window's settings and the genre names.
inline const QString kSettei = QStringLiteral("settei");
inline const QString kLeft = QStringLiteral("left");
inline const QString kTop = QStringLiteral("top");
inline const QString kWidth = QStringLiteral("Width");
inline const QString kHeight = QStringLiteral("Height");
inline const QString kTemae = QStringLiteral("temae");
inline const QString kUser =
    QStringLiteral("user");  // genre count; also a held genre's name in `save`
inline const QString kJidou = QStringLiteral("jidou");
inline const QString kSyoki = QStringLiteral("syoki");

// In every genre section (and in `save` while a genre move holds one).
inline const QString kKazu = QStringLiteral("kazu");

// The holding area of the entry and genre moves.
inline const QString kSave = QStringLiteral("save");

QString genreNameKey(int g);  // user<g>, in settei
QString genreSection(int g);  // date<g>
QString entryNameKey(int i);  // date<i>
QString entryIdKey(int i);  // date<i>U
QString entryPassKey(int i);  // date<i>P
// The same names in code page 932, which holds them as they are (ASCII):
// made without a QString, as a renumbering names every genre and a genre's
// copy every entry.
QByteArray genreNameKeyBytes(int g);
QByteArray genreSectionBytes(int g);
QByteArray entryNameKeyBytes(int i);
QByteArray entryIdKeyBytes(int i);
QByteArray entryPassKeyBytes(int i);
// The keys of the first `count` genre names (user1...) or entry names (date0...).
QStringList genreNameKeys(int count);
QStringList entryNameKeys(int count);

// Whole numbers: decimal, minus sign when negative ("-1", "0", "12").
QString wholeText(int n);
// Window places and sizes: a single-precision number of twips, whole numbers
// without a decimal point ("2775", "1234.5", "-120").
QString twipsText(float twips);

// A whole number as the file holds it, 16-bit signed. Blanks around it are
// allowed; a fraction is rounded half to even. Empty, non-numeric or out of
// range text gives nothing.
std::optional<qint16> parseWhole(const QString& text);
// A place or size in twips; empty, non-numeric or non-finite text gives nothing.
std::optional<float> parseTwips(const QString& text);

}  // namespace palquin::layout
