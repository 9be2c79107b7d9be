#pragma once
// The grammar of one line of the data file, on decoded text: blanks, section
// headers, "key=value" entries, quotes and how names are compared.

#include "profile/profile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace palquin::profile {

// isBlank (profile.h): 09-0D, 1A (^Z) and space.
QStringView trimBlanks(QStringView text);
QStringView trimLeadingBlanks(QStringView text);
// The text before its first NUL: a NUL ends a line's text.
QStringView untilNul(QStringView text);

// The form by which names are compared: trimmed, ASCII letters in lower case
// (other letters keep their case, as in the Windows functions).
QString foldName(QStringView name);
// The same for a name in code page 932. A name of ASCII bytes, as the
// program's own names are, is folded as it is, without decoding it first.
QString foldName(QByteArrayView cp932Name);
// The same into *into, reusing its storage: a look-up of many names makes
// no string for each. For looking up only (a copy kept elsewhere would make
// the next fold allocate again).
void foldName(QByteArrayView cp932Name, QString* into);

// The name of a header line "[name]" (trimmed line starting with '[' and
// holding a ']'; the last ']' closes it), or nothing for any other line.
std::optional<QStringView> headerName(QStringView trimmedLine);

struct Entry {
    QStringView key;  // trimmed text before the first '='
    std::optional<QStringView> value;  // trimmed text after it; none without '='
};
Entry splitEntry(QStringView trimmedLine);

// A value read back: one pair of matching outer quotes (" or ') removed.
QStringView unquote(QStringView value);

}  // namespace palquin::profile
