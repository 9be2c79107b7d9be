#include "profile/document.h"

#include "profile/ini_text.h"

namespace palquin::profile {

Document::Document() = default;

Document::Document(QByteArray bytes) : bytes_(std::move(bytes)), encoding_(detectEncoding(bytes_))
{
    const qsizetype end = textEnd(bytes_, encoding_);
    qsizetype at = textBegin(bytes_, encoding_);
    while (at < end) {
        const qsizetype lineEnd = findLineEnd(bytes_, at, encoding_);
        addLine(at, lineEnd);
        at = lineEnd + lineBreakLength(bytes_, lineEnd, encoding_);
    }
}

namespace {

// The end of the key of a line "key=..." whose bytes up to its '=' are
// ASCII, neither NUL nor a blank nor '[' first: such a line is an entry, and
// its key folds from its bytes as they are. -1 for any other line, which is
// decoded to be read. (No trail byte of a double-byte character lies below
// 0x40, so the first '=' byte is the first '=' character.)
qsizetype plainEntryKeyEnd(QByteArrayView line)
{
    if (line.isEmpty() || line[0] == '[' || isBlank(QLatin1Char(line[0])))
        return -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar b = uchar(line[i]);
        if (b == '=')
            return i;
        if (b == 0 || b >= 0x80)
            return -1;
    }
    return -1;
}

}  // namespace

void Document::addLine(qsizetype begin, qsizetype end)
{
    if (encoding_ == FileEncoding::Cp932) {
        const QByteArrayView line = QByteArrayView(bytes_).sliced(begin, end - begin);
        if (const qsizetype keyEnd = plainEntryKeyEnd(line); keyEnd >= 0) {
            addEntryLine(begin, end, foldName(line.first(keyEnd)));
            return;
        }
    }
    const QString text = decodeText(QByteArrayView(bytes_).sliced(begin, end - begin), encoding_);
    const QStringView trimmed = trimBlanks(untilNul(text));
    if (trimmed.isEmpty())
        return;  // blank lines are not indexed: nothing refers to them
    const int index = int(lines_.size());
    lines_.push_back({begin, end});

    if (const auto name = headerName(trimmed)) {
        Section section;
        section.header = section.last = index;
        const QString folded = foldName(*name);
        section.used = !sectionByName_.contains(folded);
        if (section.used)
            sectionByName_.insert(folded, int(sections_.size()));
        sections_.push_back(std::move(section));
        return;
    }
    addEntryLine(begin, end, foldName(splitEntry(trimmed).key), false);
}

void Document::addEntryLine(qsizetype begin, qsizetype end, const QString& foldedKey, bool fresh)
{
    if (fresh)
        lines_.push_back({begin, end});
    const int index = int(lines_.size()) - 1;
    if (sections_.empty()) {
        // Keys before the first header form the nameless section.
        Section nameless;
        nameless.used = true;
        sectionByName_.insert(QString(), 0);
        sections_.push_back(std::move(nameless));
    }
    Section& section = sections_.back();
    section.last = index;
    if (section.used) {
        if (!section.keys.contains(foldedKey))  // the first line of a key wins
            section.keys.insert(foldedKey, index - section.header);
        else
            section.repeatsKey = true;
    }
}

int Document::findSection(const QString& foldedName) const
{
    return sectionByName_.value(foldedName, -1);
}

int Document::findKey(int section, const QString& foldedKey) const
{
    const Section& s = sections_[size_t(section)];
    const auto it = s.keys.constFind(foldedKey);
    return it == s.keys.cend() ? -1 : s.header + *it;
}

QString decodedLineText(QByteArrayView line, FileEncoding encoding)
{
    QString text = decodeText(line, encoding);
    text.truncate(untilNul(text).size());
    return text;
}

QString Document::lineText(int index) const
{
    const LineSpan& span = lines_[size_t(index)];
    return decodedLineText(QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin),
                           encoding_);
}

void Document::shiftLinesFrom(int index, qsizetype delta)
{
    for (size_t i = size_t(index); i < lines_.size(); ++i) {
        lines_[i].begin += delta;
        lines_[i].end += delta;
    }
}

void Document::replaceLine(int index, QByteArrayView content)
{
    LineSpan& span = lines_[size_t(index)];
    const qsizetype delta = content.size() - (span.end - span.begin);
    bytes_.replace(span.begin, span.end - span.begin, content.toByteArray());
    span.end = span.begin + content.size();
    shiftLinesFrom(index + 1, delta);
}

void Document::insertLine(int section, qsizetype at, QByteArrayView content,
                          QByteArrayView lineBreak, const QString& foldedKey)
{
    bytes_.insert(at, content.toByteArray() + lineBreak.toByteArray());
    const int index = sections_[size_t(section)].last + 1;
    shiftLinesFrom(index, content.size() + lineBreak.size());
    lines_.insert(lines_.begin() + index, LineSpan{at, at + content.size()});

    // Every line after the new one belongs to a later section.
    for (size_t s = size_t(section) + 1; s < sections_.size(); ++s) {
        ++sections_[s].header;
        ++sections_[s].last;
    }
    Section& target = sections_[size_t(section)];
    target.last = index;
    target.keys.insert(foldedKey, index - target.header);
}

}  // namespace palquin::profile
