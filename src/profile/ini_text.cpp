/*
 * Splits one line of text into its header name or its key and value, and folds names so that they
 * can be compared. The trimming and splitting functions copy nothing: they return views into the
 * caller's text, which must outlive them. headerName and splitEntry expect a line that is already
 * trimmed. Only foldName makes strings of its own.
 */
#include "profile/ini_text.h"

#include "profile/cp932.h"

#include <algorithm>

namespace palquin::profile {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

QStringView trimLeadingBlanks(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    return text.sliced(begin);
}

QStringView trimBlanks(QStringView text)
{
    text = trimLeadingBlanks(text);
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.first(end);
}

QStringView untilNul(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}

QString foldName(QStringView name)
{
    QString folded = trimBlanks(name).toString();
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

QString foldName(QByteArrayView cp932Name)
{
    QString folded;
    foldName(cp932Name, &folded);
    return folded;
}

void foldName(QByteArrayView cp932Name, QString* into)
{
    // Bytes below 0x80 stand for themselves in code page 932, blanks too.
    if (!std::all_of(cp932Name.begin(), cp932Name.end(), [](char b) { return uchar(b) < 0x80; })) {
        *into = foldName(cp932::decode(cp932Name));
        // The second byte of a double-byte character can equal an ASCII letter, so folding raw
        // bytes could turn it into another character.
        return;
    }
    qsizetype begin = 0, end = cp932Name.size();
    while (begin < end && isBlank(QLatin1Char(cp932Name[begin])))
        ++begin;
    while (end > begin && isBlank(QLatin1Char(cp932Name[end - 1])))
        --end;
    into->resize(end - begin);
    QChar* to = into->data();
    for (qsizetype i = begin; i < end; ++i) {
        const char b = cp932Name[i];
        *to++ = QLatin1Char(b >= 'A' && b <= 'Z' ? char(b + ('a' - 'A')) : b);
    }
}

std::optional<QStringView> headerName(QStringView trimmedLine)
{
    if (!trimmedLine.startsWith(u'['))
        return std::nullopt;
    // "[a]b]" gives "a]b", and "[]" gives an empty name, which is not the same as nothing.
    const qsizetype close = trimmedLine.lastIndexOf(u']');
    if (close < 1)
        return std::nullopt;
    return trimBlanks(trimmedLine.sliced(1, close - 1));
}

Entry splitEntry(QStringView trimmedLine)
{
    // Later '=' stay in the value: "a=b=c" gives "a" and "b=c".
    const qsizetype eq = trimmedLine.indexOf(u'=');
    if (eq < 0)
        return {trimmedLine, std::nullopt};
    return {trimBlanks(trimmedLine.first(eq)), trimBlanks(trimmedLine.sliced(eq + 1))};
}

QStringView unquote(QStringView value)
{
    // The size check keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

}  // namespace palquin::profile
