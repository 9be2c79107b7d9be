#pragma once
// Reading values out of a parsed file.

#include "profile/document.h"
#include "profile/profile.h"
#include "profile/plain_line.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QStringView>

namespace palquin::profile {

// What GetPrivateProfileStringA with default "" leaves in a buffer of
// bufferSize bytes, up to its NUL: the value in code page 932, outer quotes
// removed, cut to whole characters within bufferSize - 1 bytes.
// The section is given folded (foldName), the key in code page 932 as the
// caller has it.
QByteArray readValue(const Document& document, const QString& foldedSection, QByteArrayView key,
                     int bufferSize);

// readValue for each of `keys`, code page 932 bytes, the section looked up
// once.
QList<QByteArray> readValues(const Document& document, const QString& foldedSection,
                             const QList<QByteArray>& keys, int bufferSize);

// readValues with a buffer of limit + 1 bytes, decoded, and whether each was
// cut (see readTexts in profile.h).
QStringList readTexts(const Document& document, const QString& foldedSection,
                      const QList<QByteArray>& keys, int limit, QList<bool>* cut);

// The same for one key's line, its decoded text up to its first NUL.
QByteArray valueOfLine(const QString& lineText, int bufferSize);

// cutToWholeCharacters: see profile.h.

// The same for the line of `key`, given as it is in the file: taken from the
// bytes as they are when they already are the value (plain_line.h), which
// `readsBack` tells of the bytes after the '='.
template <typename ReadsBack>
QByteArray valueOfLine(QByteArrayView line, FileEncoding encoding, QByteArrayView key,
                       int bufferSize, ReadsBack readsBack)
{
    if (encoding == FileEncoding::Cp932 && bufferSize > 0 && isPlainKey(key) && isEntryOf(line, key)
        && readsBack(line.sliced(key.size() + 1)))
        return cutToWholeCharacters(line.sliced(key.size() + 1).toByteArray(), bufferSize - 1);
    return valueOfLine(decodedLineText(line, encoding), bufferSize);
}

}  // namespace palquin::profile
