/*
 * Turns a request to store a value into one replacement of a byte range, and carries it over to
 * the file's bytes and the parsed document. planWrite looks up the section and key and picks the
 * range; editedBytes builds the new file text from it, and applyEdit updates the document. An Edit
 * holds offsets and line numbers of the document it was planned on, so editedBytes has to run
 * before applyEdit changes that document.
 */
#include "profile/edit.h"

#include "profile/ini_text.h"

namespace palquin::profile {

// The key comes as encoded bytes, so that one taken from the file is copied without decoding it.
QByteArray entryLine(QByteArrayView key, QStringView value, FileEncoding encoding)
{
    return key.toByteArray() + encodeText(u"=", encoding) + encodeText(value, encoding);
}

bool lastLineIsEnded(const Document& document)
{
    const QByteArray& bytes = document.bytes();
    const FileEncoding encoding = document.encoding();
    const qsizetype end = textEnd(bytes, encoding);
    qsizetype at = textBegin(bytes, encoding);
    if (document.lineCount() > 0) {
        const LineSpan& last = document.line(document.lineCount() - 1);
        if (last.end == end)
            return false;
        at = last.end + lineBreakLength(bytes, last.end, encoding);
    }
    // Only blank lines are left here, which the document does not keep. Just the last of them can
    // lack a line break, and that matters only if it holds a NUL.
    while (at < end) {
        const qsizetype lineEnd = findLineEnd(bytes, at, encoding);
        if (lineEnd == end)
            return !decodeText(QByteArrayView(bytes).sliced(at, lineEnd - at), encoding)
                        .contains(QChar(0));
        at = lineEnd + lineBreakLength(bytes, lineEnd, encoding);
    }
    return true;
}

bool readsAsEntryOf(QByteArrayView line, FileEncoding encoding, const QString& foldedKey)
{
    const QString text = decodeText(line, encoding);
    const QStringView trimmed = trimBlanks(untilNul(text));
    return !headerName(trimmed) && foldName(splitEntry(trimmed).key) == foldedKey;
}

std::optional<Edit> planWrite(const Document& document, QStringView section, QStringView key,
                              QStringView value)
{
    const FileEncoding encoding = document.encoding();
    const QByteArray& bytes = document.bytes();
    const QByteArray lineEnd = lineBreak(encoding);
    const QStringView newValue = trimLeadingBlanks(value);
    const QByteArray newKey = encodeText(trimLeadingBlanks(key), encoding);

    const int s = document.findSection(foldName(section));
    if (s < 0) {
        // A new section goes at the end, with no blank line before it.
        Edit edit;
        edit.at = textEnd(bytes, encoding);
        // After a last line "x=1" without a break, the inserted text is CR LF, "[S]", CR LF,
        // "k=v", CR LF. The kind stays Rewrite, as a new section needs the index rebuilt.
        if (!lastLineIsEnded(document))
            edit.inserted = lineEnd;
        edit.inserted += encodeText(u"[", encoding)
            + encodeText(trimLeadingBlanks(section), encoding) + encodeText(u"]", encoding)
            + lineEnd + entryLine(newKey, newValue, encoding) + lineEnd;
        return edit;
    }

    const QString foldedKey = foldName(key);
    const int line = document.findKey(s, foldedKey);
    if (line >= 0) {
        const QString text = document.lineText(line);
        const Entry entry = splitEntry(trimBlanks(text));
        // A key line without a value differs even from an empty new value, so it is still
        // rewritten with its '='.
        if (entry.value && *entry.value == newValue)
            return std::nullopt;  // the file stays untouched
        // The key keeps its spelling: take its bytes from the file.
        const LineSpan& span = document.line(line);
        // entry.key is a view into text, so its distance from the start counts characters: in "
        // Key=old" it starts at 2 and has 3. Walking the file's bytes by those counts finds the
        // key even after two-byte characters.
        const qsizetype keyBegin =
            advanceCharacters(bytes, span.begin, entry.key.data() - text.constData(), encoding);
        const qsizetype keyEnd = advanceCharacters(bytes, keyBegin, entry.key.size(), encoding);
        Edit edit;
        edit.kind = Edit::Kind::ReplaceLine;
        edit.at = span.begin;
        edit.removed = span.end - span.begin;
        edit.inserted = entryLine(QByteArrayView(bytes).sliced(keyBegin, keyEnd - keyBegin),
                                  newValue, encoding);
        // A damaged key ending in a lone lead byte would take the '=' into its
        // character: spell it as written instead.
        if (!readsAsEntryOf(edit.inserted, encoding, foldedKey))
            edit.inserted = entryLine(newKey, newValue, encoding);
        edit.line = line;
        // When even the given spelling does not read back as this key, updating the index in place
        // would leave it wrong.
        if (!readsAsEntryOf(edit.inserted, encoding, foldedKey))
            edit.kind = Edit::Kind::Rewrite;
        return edit;
    }

    // A new key goes right after the section's last non-blank line.
    const LineSpan& last = document.line(document.section(s).last);
    const qsizetype breakLength = lineBreakLength(bytes, last.end, encoding);
    Edit edit;
    if (breakLength == 0) {
        // The last line of the file, without a line break: give it one.
        edit.at = last.end;
        edit.inserted = lineEnd + entryLine(newKey, newValue, encoding) + lineEnd;
        return edit;
    }
    // In code page 932, with "[A]" CR LF "x=1" CR LF and then a blank line, last.end is 8 and the
    // break takes 2 bytes: the entry goes in at 10, before the blank line.
    edit.at = last.end + breakLength;
    const QByteArray entry = entryLine(newKey, newValue, encoding);
    edit.inserted = entry + lineEnd;
    if (!readsAsEntryOf(entry, encoding, foldedKey))
        return edit;  // a Rewrite
    edit.kind = Edit::Kind::InsertLine;
    edit.section = s;
    edit.foldedKey = foldedKey;
    return edit;
}

QByteArray editedBytes(const Document& document, const Edit& edit)
{
    const QByteArray& bytes = document.bytes();
    return bytes.left(edit.at) + edit.inserted + bytes.mid(edit.at + edit.removed);
}

void applyEdit(Document& document, const Edit& edit)
{
    switch (edit.kind) {
        case Edit::Kind::ReplaceLine:
            document.replaceLine(edit.line, edit.inserted);
            break;
        case Edit::Kind::InsertLine: {
            const QByteArray lineEnd = lineBreak(document.encoding());
            // insertLine takes text and break apart; planWrite ended the text with this same
            // break, so its size is cut off.
            document.insertLine(edit.section, edit.at,
                                QByteArrayView(edit.inserted).chopped(lineEnd.size()), lineEnd,
                                edit.foldedKey);
            break;
        }
        case Edit::Kind::Rewrite:
            document = Document(editedBytes(document, edit));
            break;
    }
}

}  // namespace palquin::profile
