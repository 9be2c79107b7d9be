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
// FD, FE, FF back.
QByteArray encode(QStringView text);

// Code page 932 to Unicode, as MultiByteToWideChar(932, 0): a lead byte takes
// the byte after it whatever it is, except NUL; an invalid or unassigned pair
// gives one U+30FB for both bytes, and so does a lead byte with nothing (or
// NUL) after it. 80 gives U+0080, A0/FD/FE/FF give U+F8F0-U+F8F3; 5C and 7E
// stay backslash and tilde.
QString decode(QByteArrayView bytes);

// True for 81-9F and E0-FC, the first bytes of double-byte characters.
bool isLeadByte(uchar byte);

}  // namespace palquin::profile::cp932
