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

void Document::addLine(qsizetype begin, qsizetype end)
{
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
        const QString key = foldName(splitEntry(trimmed).key);
        if (!section.keys.contains(key))  // the first line of a key wins
            section.keys.insert(key, index - section.header);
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
