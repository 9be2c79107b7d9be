#pragma once
// Reading one value out of a parsed file.

#include "platform/profile/document.h"

#include <QByteArray>
#include <QStringView>

namespace palquin::platform::profile {

// What GetPrivateProfileStringA with default "" leaves in a buffer of
// bufferSize bytes, up to its NUL: the value in code page 932, outer quotes
// removed, cut to whole characters within bufferSize - 1 bytes.
QByteArray readValue(const Document& document, QStringView section, QStringView key,
                     int bufferSize);

// The same for one key's line, its decoded text up to its first NUL.
QByteArray valueOfLine(const QString& lineText, int bufferSize);

// The longest run of whole characters from the start of valid code page 932
// text that fits in `limit` bytes.
QByteArray cutToWholeCharacters(const QByteArray& text, qsizetype limit);

}  // namespace palquin::platform::profile
