/*
 * Finds a key's line by folded section and key names and turns it into the bytes a buffer of the
 * given size would hold. Outer quotes go before the cut, so they take no room from the value.
 */
#include "platform/profile/lookup.h"

#include "platform/cp932.h"
#include "platform/profile/ini_text.h"

namespace palquin::platform::profile {

QByteArray readValue(const Document& document, QStringView section, QStringView key,
                     int bufferSize)
{
    const int s = document.findSection(foldName(section));
    if (s < 0)
        return {};
    const int line = document.findKey(s, foldName(key));
    if (line < 0)
        return {};
    return valueOfLine(document.lineText(line), bufferSize);
}

QByteArray valueOfLine(const QString& lineText, int bufferSize)
{
    const Entry entry = splitEntry(trimBlanks(lineText));
    if (!entry.value)
        return {};  // a line without '=' has no value
    return cutToWholeCharacters(cp932::encode(unquote(*entry.value)), qsizetype(bufferSize) - 1);
}

QByteArray cutToWholeCharacters(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype fits = 0;
    while (fits < text.size()) {
        // With two double-byte characters and limit 3, fits goes from 0 to 2 and stops there, as
        // next would be 4.
        const qsizetype next = fits + (cp932::isLeadByte(uchar(text[fits])) ? 2 : 1);
        if (next > limit)
            break;
        fits = next;
    }
    return text.left(fits);
}

}  // namespace palquin::platform::profile
