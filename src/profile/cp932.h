#pragma once
// Code page 932 (Shift_JIS as Windows has it), the encoding of the data file.
// The mapping is Microsoft's table, so text round-trips with files written on
// Windows; no system converter agrees with it on every character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace palquin::profile::cp932 {

// Unicode to code page 932, as WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS):
// a character without an exact mapping becomes "?", one per UTF-16 unit (an
// emoji gives "??"). U+0080 and U+F8F0-U+F8F3 give the single bytes 80, A0,
// FD, FE, FF back. One difference, on the side of what users type: the few
// JIS X 0208 characters that Unicode text and Linux input methods write
// under other code points than Windows does (U+301C WAVE DASH, U+2212 MINUS
// SIGN, ...) are stored at Windows' code for them (8160, 817C, ...), and
// read back as Windows reads those (U+FF5E, U+FF0D, ...).
QByteArray encode(QStringView text);

// Whether encode stores the UTF-16 unit as that character, not as "?".
bool isStorable(char16_t unit);

// Code page 932 to Unicode, as MultiByteToWideChar(932, 0): a lead byte takes
// the byte after it whatever it is, except NUL; an invalid or unassigned pair
// gives one U+30FB for both bytes, and so does a lead byte with nothing (or
// NUL) after it. 80 gives U+0080, A0/FD/FE/FF give U+F8F0-U+F8F3; 5C and 7E
// stay backslash and tilde.
QString decode(QByteArrayView bytes);

// True for 81-9F and E0-FC, the first bytes of double-byte characters.
bool isLeadByte(uchar byte);

}  // namespace palquin::profile::cp932
