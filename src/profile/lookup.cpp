/*
 * Finds the section, then the key's line in it, and turns that line's bytes into a value. Lines
 * whose bytes already are the value skip decoding and encoding; the others go through the grammar
 * of ini_text.h. A missing section or key gives an empty result, and the list functions keep
 * results in the order of the keys.
 */
#include "profile/lookup.h"

#include "profile/cp932.h"
#include "profile/ini_text.h"

namespace palquin::profile {

QByteArray readValue(const Document& document, const QString& foldedSection, QByteArrayView key,
                     int bufferSize)
{
    const int s = document.findSection(foldedSection);
    if (s < 0)
        return {};
    const int line = document.findKey(s, foldName(key));
    if (line < 0)
        return {};
    const LineSpan& span = document.line(line);
    return valueOfLine(QByteArrayView(document.bytes()).sliced(span.begin, span.end - span.begin),
                       document.encoding(), key, bufferSize, readsBackAsStored);
}

QList<QByteArray> readValues(const Document& document, const QString& foldedSection,
                             const QList<QByteArray>& keys, int bufferSize)
{
    QList<QByteArray> values(keys.size());
    const int s = document.findSection(foldedSection);
    if (s < 0)
        return values;
    const QByteArrayView bytes = document.bytes();
    const std::vector<int> lines = document.findKeys(s, keys);
    for (qsizetype j = 0; j < keys.size(); ++j) {
        const int line = lines[size_t(j)];
        if (line < 0)
            continue;
        const LineSpan& span = document.line(line);
        values[j] = valueOfLine(bytes.sliced(span.begin, span.end - span.begin),
                                document.encoding(), keys[j], bufferSize, readsBackAsStored);
    }
    return values;
}

QStringList readTexts(const Document& document, const QString& foldedSection,
                      const QList<QByteArray>& keys, int limit, QList<bool>* cut)
{
    QStringList texts(keys.size());
    // Sized before the early return, so that the caller finds one flag for each key even without
    // the section.
    cut->fill(false, keys.size());
    const int s = document.findSection(foldedSection);
    if (s < 0)
        return texts;
    const QByteArrayView bytes = document.bytes();
    bool plain = false;
    const std::vector<int> lines = document.findKeys(s, keys, &plain);
    for (qsizetype j = 0; j < keys.size(); ++j) {
        const int line = lines[size_t(j)];
        if (line < 0)
            continue;
        const LineSpan& span = document.line(line);
        const QByteArrayView text = bytes.sliced(span.begin, span.end - span.begin);
        const QByteArray& key = keys[j];
        // A value that reads back as stored is at most 254 bytes: never cut.
        if (document.encoding() == FileEncoding::Cp932 && limit >= 254 && (plain || isPlainKey(key))
            && isEntryOf(text, key) && decodeIfStored(text.sliced(key.size() + 1), &texts[j]))
            continue;
        // With a limit of 10 the buffer is 13, which holds 12 bytes. Cutting to whole characters
        // drops at most one, so a longer value still comes back with 11 or 12 and shows that it
        // was cut.
        const QByteArray value =
            valueOfLine(text, document.encoding(), key, limit + 3, readsBackAsStored);
        (*cut)[j] = value.size() > limit;
        texts[j] = cp932::decode((*cut)[j] ? cutToWholeCharacters(value, limit) : value);
    }
    return texts;
}

QByteArray valueOfLine(const QString& lineText, int bufferSize)
{
    // Blanks go before the quotes do, so those inside quotes stay part of the value.
    const Entry entry = splitEntry(trimBlanks(lineText));
    if (!entry.value)
        return {};  // a line without '=' has no value
    return cutToWholeCharacters(cp932::encode(unquote(*entry.value)), qsizetype(bufferSize) - 1);
}

QByteArray cutToWholeCharacters(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Walked from the start, since a byte alone does not tell whether it begins a character or
    // ends one. Two double-byte characters with a limit of 3 give 2 bytes. A limit below 1 gives
    // an empty result.
    qsizetype fits = 0;
    while (fits < text.size()) {
        const qsizetype next = fits + (cp932::isLeadByte(uchar(text[fits])) ? 2 : 1);
        if (next > limit)
            break;
        fits = next;
    }
    return text.left(fits);
}

}  // namespace palquin::profile
