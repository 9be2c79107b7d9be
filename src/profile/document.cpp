#include "profile/document.h"

#include "profile/ini_text.h"
#include "profile/plain_line.h"

#include <algorithm>

namespace palquin::profile {

Document::Document() = default;

Document::Document(QByteArray bytes) : bytes_(std::move(bytes)), encoding_(detectEncoding(bytes_))
{
    lines_ = splitLines(bytes_, encoding_);
    const bool cp932 = encoding_ == FileEncoding::Cp932;
    size_t kept = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const LineSpan span = lines_[i];
        lines_[kept] = span;
        // Most lines are entries of a section already met: taken here, as
        // addLine would take them.
        const uchar first = span.begin < span.end ? uchar(bytes_[span.begin]) : 0;
        if (cp932 && first > ' ' && first < 0x7F && first != '[' && !sections_.empty()) {
            sections_.back().last = int(kept++);
            continue;
        }
        if (addLine(int(kept)))
            ++kept;
    }
    lines_.resize(kept);
}

namespace {

// isBlank of a byte, inline: it runs for every key a look-up compares.
bool isBlankByte(uchar b) { return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0x1A; }

// The end of the key of a line "key=..." whose bytes up to its '=' are
// ASCII, neither NUL nor a blank nor '[' first: such a line is an entry, and
// its key folds from its bytes as they are. -1 for any other line, which is
// decoded to be read. (No trail byte of a double-byte character lies below
// 0x40, so the first '=' byte is the first '=' character.)
qsizetype plainEntryKeyEnd(QByteArrayView line)
{
    // Run for every line a look-up walks: on the bytes, no call per byte.
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    const qsizetype n = line.size();
    if (n == 0 || p[0] == '[' || isBlankByte(p[0]))
        return -1;
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = p[i];
        if (b == '=')
            return i;
        if (b == 0 || b >= 0x80)
            return -1;
    }
    return -1;
}

}  // namespace

quint32 foldedNameHash(QStringView folded)
{
    quint32 h = 2166136261u;
    for (const QChar c : folded)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

namespace {

// Without a branch: it runs for every byte of every key hashed or compared.
char lowerByte(char b) { return char(uchar(b) + ((unsigned(uchar(b)) - 'A' < 26u) << 5)); }

// The plain key of a line, plainEntryKeyEnd's bytes less the blanks before
// the '=': folded, it is these bytes in lower case.
QByteArrayView plainKey(QByteArrayView line, qsizetype keyEnd)
{
    while (keyEnd > 0 && isBlankByte(line[keyEnd - 1]))
        --keyEnd;
    return line.first(keyEnd);
}

}  // namespace

quint32 plainKeyHash(QByteArrayView key)
{
    quint32 h = 2166136261u;
    for (const char b : key)
        h = (h ^ uchar(lowerByte(b))) * 16777619u;
    return h;
}

namespace {

// A header line of ASCII bytes, none of them NUL: its name is read from its
// bytes as they are.
bool isPlainHeader(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char b) { return b > 0 && uchar(b) < 0x80; });
}

// For a line "[..." of such bytes, its last ']' (-1 without one), in the one
// walk a parse makes of every header; -2 for any other line.
qsizetype plainHeaderClose(QByteArrayView line)
{
    qsizetype close = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar b = uchar(line[i]);
        if (b == 0 || b >= 0x80)
            return -2;
        if (b == ']')
            close = i;
    }
    return close;
}

// The name of such a header "[name]...", up to its last ']' at `close`,
// its blanks trimmed: folded, it is these bytes in lower case.
QByteArrayView plainHeaderName(QByteArrayView line, qsizetype close)
{
    qsizetype begin = 1;
    while (begin < close && isBlankByte(line[begin]))
        ++begin;
    while (close > begin && isBlankByte(line[close - 1]))
        --close;
    return line.sliced(begin, close - begin);
}

}  // namespace

PlainKeyTable plainKeyTable(const QList<QByteArray>& keys)
{
    PlainKeyTable table;
    size_t size = 16;
    while (size < size_t(keys.size()) * 2)
        size *= 2;
    table.mask = size - 1;
    table.cells.assign(size, -1);
    table.hashes.resize(size_t(keys.size()));
    table.sameAs.assign(size_t(keys.size()), -1);
    for (qsizetype j = 0; j < keys.size(); ++j) {
        const quint32 hash = plainKeyHash(keys[j]);
        table.hashes[size_t(j)] = hash;
        size_t i = hash & table.mask;
        for (; table.cells[i] >= 0; i = (i + 1) & table.mask) {
            const int k = table.cells[i];
            if (table.hashes[size_t(k)] == hash && sameAsciiName(keys[k], keys[j]))
                break;
        }
        if (table.cells[i] >= 0)
            table.sameAs[size_t(j)] = table.cells[i];
        else
            table.cells[i] = int(j);
    }
    return table;
}

quint32 Document::cellHash(quint32 keyHash, int section)
{
    quint32 h = keyHash ^ (quint32(section) * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

bool Document::lineKeyIs(int index, QStringView folded) const
{
    const LineSpan& span = lines_[size_t(index)];
    const QByteArrayView line = QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
    if (encoding_ == FileEncoding::Cp932) {
        if (const qsizetype keyEnd = plainEntryKeyEnd(line); keyEnd >= 0) {
            const QByteArrayView key = plainKey(line, keyEnd);
            if (key.size() != folded.size())
                return false;
            for (qsizetype i = 0; i < key.size(); ++i) {
                if (folded[i].unicode() != uchar(lowerByte(key[i])))
                    return false;
            }
            return true;
        }
    }
    const QString text = decodedLineText(line, encoding_);
    return foldName(splitEntry(trimBlanks(text)).key) == folded;
}

bool Document::lineKeyIs(int index, QByteArrayView key) const
{
    const LineSpan& span = lines_[size_t(index)];
    const QByteArrayView line = QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
    if (encoding_ == FileEncoding::Cp932) {
        // Most lines a walk meets tell at the first byte that differs: the
        // key's bytes then '=', or a letter or digit the key lacks there (a
        // blank or a byte above ASCII is read the long way).
        const auto* p = reinterpret_cast<const uchar*>(line.data());
        const qsizetype n = line.size();
        const qsizetype k = key.size();
        qsizetype i = 0;
        while (i < k && i < n && lowerByte(char(p[i])) == lowerByte(key[i]))
            ++i;
        if (i < n && (p[i] == '=' || isPlainKey(line.sliced(i, 1))))
            return i == k && p[i] == '=';
        if (const qsizetype keyEnd = plainEntryKeyEnd(line); keyEnd >= 0)
            return sameAsciiName(plainKey(line, keyEnd), key);
    }
    const QString folded = foldName(splitEntry(trimBlanks(decodedLineText(line, encoding_))).key);
    if (folded.size() != key.size())
        return false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded[i].unicode() != uchar(lowerByte(key[i])))
            return false;
    }
    return true;
}

quint32 Document::lineKeyHash(int index, QString* folded, bool* decoded) const
{
    const LineSpan& span = lines_[size_t(index)];
    const QByteArrayView line = QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
    if (encoding_ == FileEncoding::Cp932) {
        if (const qsizetype keyEnd = plainEntryKeyEnd(line); keyEnd >= 0)
            return plainKeyHash(plainKey(line, keyEnd));
    }
    QString key = foldName(splitEntry(trimBlanks(decodedLineText(line, encoding_))).key);
    const quint32 hash = foldedNameHash(key);
    if (folded)
        *folded = std::move(key);
    if (decoded)
        *decoded = true;
    return hash;
}

Document::KeyTable& Document::table() const
{
    if (!keys_)
        keys_ = std::make_shared<KeyTable>();
    KeyTable& table = *keys_;
    if (table.state.size() < sections_.size()) {
        table.state.resize(sections_.size(), kNotIndexed);
        table.walked.resize(sections_.size(), 0);
    }
    return table;
}

Document::KeyTable& Document::keysToChange()
{
    if (keys_ && keys_.use_count() > 1)
        keys_ = std::make_shared<KeyTable>(*keys_);
    return table();
}

void Document::addKey(int section, int offset, quint32 keyHash) const
{
    KeyTable& t = table();
    if (size_t(t.used + 1) * 2 > t.cells.size()) {
        std::vector<KeyCell> old(std::max<size_t>(64, t.cells.size() * 2));
        old.swap(t.cells);
        const size_t mask = t.cells.size() - 1;
        for (const KeyCell& cell : old) {
            if (cell.section < 0)
                continue;
            size_t i = cell.hash & mask;
            while (t.cells[i].section >= 0)
                i = (i + 1) & mask;
            t.cells[i] = cell;
        }
    }
    const quint32 hash = cellHash(keyHash, section);
    const size_t mask = t.cells.size() - 1;
    size_t i = hash & mask;
    while (t.cells[i].section >= 0)
        i = (i + 1) & mask;
    t.cells[i] = {hash, section, offset};
    ++t.used;
}

void Document::indexKeys(int section) const
{
    KeyTable& t = table();
    if (t.state[size_t(section)] != kNotIndexed)
        return;
    t.state[size_t(section)] = kIndexed;
    const Section& s = sections_[size_t(section)];
    // Grown once for the whole section.
    const size_t need = size_t(t.used + (s.last - s.header)) * 2;
    if (need > t.cells.size()) {
        size_t size = std::max<size_t>(64, t.cells.size());
        while (size < need)
            size *= 2;
        std::vector<KeyCell> old(size);
        old.swap(t.cells);
        t.used = 0;
        for (const KeyCell& cell : old) {
            if (cell.section < 0)
                continue;
            const size_t mask = t.cells.size() - 1;
            size_t i = cell.hash & mask;
            while (t.cells[i].section >= 0)
                i = (i + 1) & mask;
            t.cells[i] = cell;
            ++t.used;
        }
    }
    const size_t mask = t.cells.size() - 1;
    QString folded;
    for (int line = firstLineOf(section); line <= s.last; ++line) {
        bool haveFolded = false;
        const quint32 hash = cellHash(lineKeyHash(line, &folded, &haveFolded), section);
        size_t i = hash & mask;
        bool repeated = false;
        for (; t.cells[i].section >= 0; i = (i + 1) & mask) {
            const KeyCell& cell = t.cells[i];
            if (cell.hash != hash || cell.section != section)
                continue;
            // The first line of a key wins. A line of the same hash is
            // compared with this one's key folded, made only then.
            if (!haveFolded) {
                const LineSpan& span = lines_[size_t(line)];
                const QByteArrayView text =
                    QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
                folded = foldName(text.first(plainEntryKeyEnd(text)));
                haveFolded = true;
            }
            if (lineKeyIs(s.header + cell.offset, folded)) {
                repeated = true;
                break;
            }
        }
        if (repeated) {
            t.state[size_t(section)] = kRepeatsKey;
            continue;
        }
        t.cells[i] = {hash, section, line - s.header};
        ++t.used;
    }
}

bool Document::walksKeys(int section) const
{
    const Section& s = sections_[size_t(section)];
    return s.last - firstLineOf(section) < kWalkedLines
        && table().state[size_t(section)] == kNotIndexed;
}

bool Document::repeatsKey(int section) const
{
    indexKeys(section);
    return table().state[size_t(section)] == kRepeatsKey;
}

bool Document::addLine(int index)
{
    const qsizetype begin = lines_[size_t(index)].begin, end = lines_[size_t(index)].end;
    if (encoding_ == FileEncoding::Cp932) {
        // A line that starts with a printable ASCII character but '[' is an
        // entry (or junk, which reads as one): its key is read when its
        // section is indexed.
        const uchar first = begin < end ? uchar(bytes_[begin]) : 0;
        if (first > ' ' && first < 0x7F && first != '[') {
            addEntryLine(index);
            return true;
        }
        // A header of ASCII bytes, as every header the program writes: its
        // name folds from the bytes as they are.
        const QByteArrayView line = QByteArrayView(bytes_).sliced(begin, end - begin);
        if (const qsizetype close = first == '[' ? plainHeaderClose(line) : -2; close != -2) {
            if (close < 1) {
                addEntryLine(index);
                return true;
            }
            addSection(index, plainKeyHash(plainHeaderName(line, close)));
            return true;
        }
    }
    const QString text = decodeText(QByteArrayView(bytes_).sliced(begin, end - begin), encoding_);
    const QStringView trimmed = trimBlanks(untilNul(text));
    if (trimmed.isEmpty())
        return false;  // blank lines are not indexed: nothing refers to them
    if (const auto name = headerName(trimmed)) {
        addSection(index, foldedNameHash(foldName(*name)));
        return true;
    }
    addEntryLine(index);
    return true;
}

void Document::addSection(int index, quint32 nameHash)
{
    Section section;
    section.header = section.last = index;
    sections_.push_back(section);
    const int added = int(sections_.size()) - 1;
    // A second section of a name is never looked at: the first one wins.
    QString name;
    bool named = false;
    for (size_t i = sectionCells_.empty() ? 0 : nameHash & (sectionCells_.size() - 1);
         !sectionCells_.empty() && sectionCells_[i].section >= 0;
         i = (i + 1) & (sectionCells_.size() - 1)) {
        if (sectionCells_[i].hash != nameHash)
            continue;
        if (!named) {
            name = sectionName(added);
            named = true;
        }
        if (sectionNameIs(sectionCells_[i].section, name))
            return;
    }
    sections_.back().used = true;
    nameSection(added, nameHash);
}

void Document::nameSection(int section, quint32 nameHash)
{
    if (size_t(namedSections_ + 1) * 2 > sectionCells_.size()) {
        std::vector<SectionCell> old(std::max<size_t>(16, sectionCells_.size() * 2));
        old.swap(sectionCells_);
        const size_t mask = sectionCells_.size() - 1;
        for (const SectionCell& cell : old) {
            if (cell.section < 0)
                continue;
            size_t i = cell.hash & mask;
            while (sectionCells_[i].section >= 0)
                i = (i + 1) & mask;
            sectionCells_[i] = cell;
        }
    }
    const size_t mask = sectionCells_.size() - 1;
    size_t i = nameHash & mask;
    while (sectionCells_[i].section >= 0)
        i = (i + 1) & mask;
    sectionCells_[i] = {nameHash, section};
    ++namedSections_;
}

QString Document::sectionName(int section) const
{
    const int header = sections_[size_t(section)].header;
    if (header < 0)
        return QString();
    const LineSpan& span = lines_[size_t(header)];
    const QByteArrayView line = QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
    if (encoding_ == FileEncoding::Cp932 && line.startsWith('[') && isPlainHeader(line))
        return foldName(plainHeaderName(line, line.lastIndexOf(']')));
    const QString text = decodeText(line, encoding_);
    return foldName(*headerName(trimBlanks(untilNul(text))));
}

bool Document::sectionNameIs(int section, QStringView folded) const
{
    const int header = sections_[size_t(section)].header;
    if (header < 0)
        return folded.isEmpty();
    const LineSpan& span = lines_[size_t(header)];
    const QByteArrayView line = QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
    if (encoding_ == FileEncoding::Cp932 && line.startsWith('[') && isPlainHeader(line)) {
        const QByteArrayView name = plainHeaderName(line, line.lastIndexOf(']'));
        if (name.size() != folded.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (folded[i].unicode() != uchar(lowerByte(name[i])))
                return false;
        }
        return true;
    }
    return sectionName(section) == folded;
}

void Document::addEntryLine(int index)
{
    if (sections_.empty()) {
        // Keys before the first header form the nameless section.
        Section nameless;
        nameless.used = true;
        sections_.push_back(nameless);
        nameSection(0, foldedNameHash(QStringView()));
    }
    sections_.back().last = index;
}

std::vector<int> Document::findKeys(int section, const QList<QByteArray>& keys,
                                    bool* allPlain) const
{
    std::vector<int> lines(size_t(keys.size()), -1);
    const Section& s = sections_[size_t(section)];
    const bool plain = std::all_of(keys.begin(), keys.end(),
                                   [](const QByteArray& key) { return isPlainKey(key); });
    if (allPlain)
        *allPlain = plain;
    // A section walked through once already is indexed: a list shown again
    // (a genre chosen again) then costs its look-ups only.
    KeyTable& t = table();
    if (t.state[size_t(section)] == kNotIndexed && t.walked[size_t(section)] >= s.last - s.header)
        indexKeys(section);
    if (t.state[size_t(section)] != kNotIndexed || !plain) {
        // A list's keys usually sit a line or a few after each other: tried
        // there first, where no key has a second line.
        const bool hints = plain && !repeatsKey(section);
        QString folded;
        int last = -1;
        for (qsizetype j = 0; j < keys.size(); ++j) {
            int line = -1;
            for (int next = last + 1; hints && last >= 0 && next <= std::min(last + 4, s.last);
                 ++next) {
                const LineSpan& span = lines_[size_t(next)];
                if (isEntryOf(QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin),
                              keys[j])) {
                    line = next;
                    break;
                }
            }
            if (line < 0) {
                foldName(keys[j], &folded);
                line = findKey(section, folded);
            }
            lines[size_t(j)] = line;
            if (line >= 0)
                last = line;
        }
        return lines;
    }

    // Not indexed yet: the keys wanted in a table of their own, and the
    // section's lines walked once, the first line of a key taking it.
    PlainKeyTable table = plainKeyTable(keys);
    const std::vector<int>& wanted = table.cells;
    const std::vector<quint32>& hashes = table.hashes;
    const std::vector<int>& sameAs = table.sameAs;
    const size_t mask = table.mask;
    t.walked[size_t(section)] += s.last - s.header;
    qsizetype left = std::count(sameAs.begin(), sameAs.end(), -1);
    qsizetype expected = 0;
    for (int line = firstLineOf(section); line <= s.last && left > 0; ++line) {
        const LineSpan& span = lines_[size_t(line)];
        const QByteArrayView text =
            QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
        // A list's keys usually stand in its order, one a line, spelled as
        // asked: the key after the last one found is tried first, on the
        // line's bytes as they are, then folded, then the table.
        const auto first = [&](qsizetype j) {
            return sameAs[size_t(j)] >= 0 ? sameAs[size_t(j)] : int(j);
        };
        int k = -1;
        if (encoding_ == FileEncoding::Cp932 && expected < keys.size()
            && isEntryOf(text, keys[expected])) {
            k = first(expected);
        } else {
            QByteArrayView key;
            QByteArray decodedKey;  // a key read from decoded text, when it is ASCII
            if (const qsizetype keyEnd =
                    encoding_ == FileEncoding::Cp932 ? plainEntryKeyEnd(text) : qsizetype(-1);
                keyEnd >= 0) {
                key = plainKey(text, keyEnd);
            } else {
                const QString folded =
                    foldName(splitEntry(trimBlanks(decodedLineText(text, encoding_))).key);
                if (std::any_of(folded.begin(), folded.end(),
                                [](QChar c) { return c.unicode() >= 0x80; }))
                    continue;  // no plain key folds to it
                decodedKey = folded.toLatin1();
                key = decodedKey;
            }
            if (expected < keys.size() && sameAsciiName(keys[expected], key)) {
                k = first(expected);
            } else {
                const quint32 hash = plainKeyHash(key);
                for (size_t i = hash & mask; wanted[i] >= 0; i = (i + 1) & mask) {
                    if (hashes[size_t(wanted[i])] == hash && sameAsciiName(keys[wanted[i]], key)) {
                        k = wanted[i];
                        break;
                    }
                }
            }
        }
        if (k < 0)
            continue;
        if (lines[size_t(k)] < 0) {
            lines[size_t(k)] = line;
            --left;
        }
        expected = k + 1;
    }
    for (size_t j = 0; j < lines.size(); ++j) {
        if (sameAs[j] >= 0)
            lines[j] = lines[size_t(sameAs[j])];
    }
    return lines;
}

int Document::findSection(const QString& foldedName) const
{
    if (sectionCells_.empty())
        return -1;
    const quint32 hash = foldedNameHash(foldedName);
    const size_t mask = sectionCells_.size() - 1;
    for (size_t i = hash & mask; sectionCells_[i].section >= 0; i = (i + 1) & mask) {
        if (sectionCells_[i].hash == hash && sectionNameIs(sectionCells_[i].section, foldedName))
            return sectionCells_[i].section;
    }
    return -1;
}

template <typename IsKey, typename KeyHash>
int Document::findLine(int section, IsKey isKey, KeyHash keyHash) const
{
    KeyTable& t = table();
    const Section& s = sections_[size_t(section)];
    if (t.state[size_t(section)] == kNotIndexed) {
        // Walked from its header while that costs less than indexing it
        // would have: a section's first keys (a genre's count) are found
        // without indexing all of its lines.
        const int first = firstLineOf(section);
        int& walked = t.walked[size_t(section)];
        if (walked < s.last - first + 1 || s.last - first < kWalkedLines) {
            for (int line = first; line <= s.last; ++line) {
                if (isKey(line)) {
                    walked += line - first + 1;
                    return line;
                }
            }
            walked += s.last - first + 1;
            return -1;
        }
        indexKeys(section);
    }
    const std::vector<KeyCell>& cells = t.cells;
    if (cells.empty())
        return -1;
    const quint32 hash = cellHash(keyHash(), section);
    const size_t mask = cells.size() - 1;
    for (size_t i = hash & mask; cells[i].section >= 0; i = (i + 1) & mask) {
        if (cells[i].hash == hash && cells[i].section == section
            && isKey(s.header + cells[i].offset))
            return s.header + cells[i].offset;
    }
    return -1;
}

int Document::findKey(int section, const QString& foldedKey) const
{
    return findLine(
        section, [&](int line) { return lineKeyIs(line, QStringView(foldedKey)); },
        [&] { return foldedNameHash(foldedKey); });
}

int Document::findPlainKey(int section, QByteArrayView key) const
{
    // A plain key folds to its bytes in lower case, and hashes as such.
    return findLine(
        section, [&](int line) { return lineKeyIs(line, key); }, [&] { return plainKeyHash(key); });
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
    // Its lines are no longer those of the copies it shared the index with.
    if (keysToChange().state[size_t(section)] != kNotIndexed)
        addKey(section, index - target.header, foldedNameHash(foldedKey));
}

}  // namespace palquin::profile
