/*
 * Collects changes to a parsed profile file as lines beside the base document: replacements by
 * line number, additions by section, and new sections. Lookups search the base and these lists, so
 * a change can be read before it is merged, and document() weaves them into a new document in one
 * pass. A change that cannot be kept as such a line goes to writeWhole, which merges what is
 * pending and edits the base itself. copyValues moves runs of keys as stored bytes and stops at
 * the first that fails its checks.
 */
#include "platform/profile/working_copy.h"

#include "platform/cp932.h"
#include "platform/profile/edit.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/lookup.h"

#include <algorithm>
#include <cstring>
#include <array>

namespace palquin::platform::profile {

namespace {

QString lineTextOf(QByteArrayView content, FileEncoding encoding)
{
    QString text = decodeText(content, encoding);
    text.truncate(untilNul(text).size());
    return text;
}

// ASCII letters and digits are the same bytes in code page 932 and Latin-1, which lets lineOf and
// copyValues fold such a key with toLower instead of decoding it.
bool isPlainKey(const QByteArray& key)
{
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Whether the double-byte character decodes to one that encodes back to it.
// Callers hold the profile's lock (profile.cpp), which guards the table.
bool pairRoundTrips(uchar lead, uchar trail)
{
    // 0 unknown, 1 yes, 2 no; filled as pairs are met.
    static std::array<unsigned char, 65536> known{};
    // Lead 0x82 and trail 0xA0 use slot 0x82A0, so each pair is converted once at most and later
    // answered from the table.
    unsigned char& state = known[size_t(lead) << 8 | trail];
    if (state == 0) {
        const char pair[2] = {char(lead), char(trail)};
        const QByteArrayView bytes(pair, 2);
        state = cp932::encode(cp932::decode(bytes)) == bytes ? 1 : 2;
    }
    return state == 1;
}

bool isBlankByte(uchar b) { return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0x1A; }

// cp932::isLeadByte, here where it runs for every byte of every line copied.
bool isLead(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A value that the reader gives back as it is stored, and that the writer
// then stores as it was: see WorkingCopy::copyValues.
bool readsBackAsStored(QByteArrayView value)
{
    const qsizetype n = value.size();
    // valueOfLine keeps bufferSize - 1 bytes, so 254 bytes come back whole from a buffer of 255 or
    // more.
    if (n > 254)
        return false;
    if (n == 0)
        return true;
    const auto* p = reinterpret_cast<const uchar*>(value.data());
    bool lastIsSingle = true;
    for (qsizetype at = 0; at < n;) {
        // Eight ASCII bytes at a time, none of them NUL: each is its own
        // character. Most values (IDs, sealed Passes) are nothing else.
        constexpr quint64 kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
        quint64 word;
        // The bounds check comes before the memcpy, which loads the word whatever its alignment.
        // With no high bit set in the word, the subtraction leaves one only if some byte is 0:
        // 0x00 - 1 gives 0xFF, while 0x41 - 1 gives 0x40. A word that fails is taken one character
        // further by the code below, then the test is tried again.
        if (at + 8 <= n && (std::memcpy(&word, p + at, 8), !(word & kHigh))
            && !((word - kOnes) & ~word & kHigh)) {
            at += 8;
            lastIsSingle = true;
            continue;
        }
        const uchar b = p[at];
        if (b == 0)
            return false;
        if (isLead(b)) {
            // A lead byte at the end is half a character, and a pair that encodes back to other
            // bytes would change when the writer stores it.
            if (at + 1 >= n || !pairRoundTrips(b, p[at + 1]))
                return false;
            at += 2;
            lastIsSingle = false;
        } else {
            ++at;
            lastIsSingle = true;
        }
    }
    const uchar first = p[0];
    const uchar last = p[n - 1];
    // The reader trims blanks at the edges. The last byte counts as a blank or a quote only if it
    // is a character of its own, not the second half of a pair.
    if (isBlankByte(first) || (lastIsSingle && isBlankByte(last)))
        return false;
    // The reader removes a matching outer pair, so "abc" in quotes is turned away, while a lone
    // quote or two different ones pass.
    const bool quoted = n >= 2 && first == last && lastIsSingle && (first == '"' || first == '\'');
    return !quoted;
}

// "key=value" with the key exactly as given and a value that reads back.
bool isPlainEntry(QByteArrayView content, const QByteArray& key)
{
    // The size test makes sure that the byte after the key exists. For key ab and line ab=1, that
    // is byte 2, and the value starts at byte 3.
    return content.size() > key.size() && content.startsWith(key) && content[key.size()] == '='
           && readsBackAsStored(content.sliced(key.size() + 1));
}

}  // namespace

WorkingCopy::WorkingCopy(Document base) : base_(std::move(base)) {}

// Sections of the base keep their index from 0 up; new ones are numbered down from -2, so the
// second new section is -3, and -2 - (-3) gives its index 1 back. Callers must sort out kNoSection
// before they use the number elsewhere.
int WorkingCopy::findSection(const QString& foldedName) const
{
    const int s = base_.findSection(foldedName);
    if (s >= 0)
        return s;
    const auto it = newSectionByName_.constFind(foldedName);
    return it == newSectionByName_.cend() ? kNoSection : -2 - *it;
}

// Null means that added_ has no slot for this section of the base. A slot can also be there and
// empty, because addedTo makes them for all sections at once, so callers check the lines too.
const WorkingCopy::Added* WorkingCopy::addedIn(int section) const
{
    if (section < 0)
        return &newSections_[size_t(-2 - section)].body;
    return size_t(section) < added_.size() ? &added_[size_t(section)] : nullptr;
}

WorkingCopy::Added& WorkingCopy::addedTo(int section)
{
    if (section < 0)
        return newSections_[size_t(-2 - section)].body;
    if (added_.size() <= size_t(section))
        added_.resize(size_t(base_.sections_.size()));
    return added_[size_t(section)];
}

// A key is appended only after this search has found none, so it is never both in the base section
// and among its added lines.
std::optional<WorkingCopy::LineRef> WorkingCopy::findKey(int section,
                                                         const QString& foldedKey) const
{
    if (section >= 0) {
        const int line = base_.findKey(section, foldedKey);
        if (line >= 0)
            return LineRef{section, line, false};
    }
    if (const Added* added = addedIn(section)) {
        const auto it = added->keys.constFind(foldedKey);
        if (it != added->keys.cend())
            return LineRef{section, *it, true};
    }
    return std::nullopt;
}

// Goes through the section's base lines first and then its added ones, the order in which
// document() writes them. When there is no further line, the position is left as it was.
bool WorkingCopy::nextLine(LineRef& at) const
{
    if (!at.added) {
        if (at.line < base_.section(at.section).last) {
            ++at.line;
            return true;
        }
        const Added* added = addedIn(at.section);
        if (!added || added->lines.empty())
            return false;
        at = {at.section, 0, true};
        return true;
    }
    if (size_t(at.line) + 1 >= addedIn(at.section)->lines.size())
        return false;
    ++at.line;
    return true;
}

bool WorkingCopy::repeatsKey(int section) const
{
    // Added lines cannot repeat a key, since each is appended only for a key not found before;
    // only the base can.
    return section >= 0 && base_.section(section).repeatsKey;
}

QByteArrayView WorkingCopy::content(const LineRef& at) const
{
    if (at.added)
        return addedIn(at.section)->lines[size_t(at.line)];
    // A null array marks a line that is still as read, so setContent must not be given a null one.
    if (size_t(at.line) < replaced_.size() && !replaced_[size_t(at.line)].isNull())
        return replaced_[size_t(at.line)];
    const LineSpan& span = base_.line(at.line);
    return QByteArrayView(base_.bytes()).sliced(span.begin, span.end - span.begin);
}

QByteArray WorkingCopy::shared(const LineRef& at) const
{
    if (at.added)
        return addedIn(at.section)->lines[size_t(at.line)];
    if (size_t(at.line) < replaced_.size() && !replaced_[size_t(at.line)].isNull())
        return replaced_[size_t(at.line)];
    // The bytes as read stay alive as long as this copy (see kept_).
    const LineSpan& span = base_.line(at.line);
    return QByteArray::fromRawData(base_.bytes().constData() + span.begin, span.end - span.begin);
}

void WorkingCopy::setContent(const LineRef& at, QByteArray content)
{
    if (at.added) {
        addedTo(at.section).lines[size_t(at.line)] = std::move(content);
    } else {
        // Made at the first replacement, with one null slot for each line of the base.
        if (replaced_.empty())
            replaced_.resize(size_t(base_.lineCount()));
        replaced_[size_t(at.line)] = std::move(content);
    }
    // pending_ says that the lists hold something base_ lacks, and writeWhole clears it after
    // merging; changed_ stays set through that.
    changed_ = pending_ = true;
}

// document() puts added lines straight after the line break of the section's last line. If the
// file ended in a=1 without a break, adding b=2 would give a=1b=2.
bool WorkingCopy::canAppend(int section) const
{
    const Added* added = addedIn(section);
    if (section < 0 || (added && !added->lines.empty()))
        return true;  // after a line we wrote, which has its line break
    const LineSpan& last = base_.line(base_.section(section).last);
    return lineBreakLength(base_.bytes(), last.end, base_.encoding()) > 0;
}

void WorkingCopy::append(int section, const QString& foldedKey, QByteArray content)
{
    Added& added = addedTo(section);
    // The index is taken before the push, so it is the place the new line gets.
    added.keys.insert(foldedKey, int(added.lines.size()));
    added.lines.push_back(std::move(content));
    ++addedLines_;
    changed_ = pending_ = true;
}

// Takes the same steps as readValue, but on lines that may be pending, so a value reads back as
// soon as it is written.
QByteArray WorkingCopy::read(QStringView section, QStringView key, int bufferSize) const
{
    const int s = findSection(foldName(section));
    if (s == kNoSection)
        return {};
    const auto line = findKey(s, foldName(key));
    if (!line)
        return {};
    return valueOfLine(lineTextOf(content(*line), base_.encoding()), bufferSize);
}

// Returns false when nothing had to change. A found key has its line rebuilt, a missing one is
// appended and a missing section is added; a line that fails the check by readsAsEntryOf goes to
// writeWhole instead.
bool WorkingCopy::write(QStringView section, QStringView key, QStringView value)
{
    const FileEncoding encoding = base_.encoding();
    const QString foldedSection = foldName(section);
    const QString foldedKey = foldName(key);
    const QStringView newValue = trimLeadingBlanks(value);
    const int s = findSection(foldedSection);
    if (s == kNoSection)
        return addSection(section, key, newValue, foldedSection, foldedKey);

    if (const auto line = findKey(s, foldedKey)) {
        const QByteArrayView old = content(*line);
        const QString text = lineTextOf(old, encoding);
        const Entry entry = splitEntry(trimBlanks(text));
        // The stored value is compared with its quotes, so writing abc over a quoted "abc" is a
        // change.
        if (entry.value && *entry.value == newValue)
            return false;
        // The key keeps its spelling in the file.
        const qsizetype keyBegin =
            advanceCharacters(old, 0, entry.key.data() - text.constData(), encoding);
        // entry.key is a view into text, so its offset and length count characters, while old
        // needs bytes. In code page 932, a blank followed by a key of two double-byte characters
        // has offset 1 and length 2 in text, but keyBegin 1 and keyEnd 5 in old.
        const qsizetype keyEnd = advanceCharacters(old, keyBegin, entry.key.size(), encoding);
        QByteArray next = entryLine(old.sliced(keyBegin, keyEnd - keyBegin), newValue, encoding);
        if (!readsAsEntryOf(next, encoding, foldedKey))
            return writeWhole(section, key, value);
        setContent(*line, std::move(next));
        return true;
    }

    QByteArray next = entryLine(encodeText(trimLeadingBlanks(key), encoding), newValue, encoding);
    if (!readsAsEntryOf(next, encoding, foldedKey) || !canAppend(s))
        return writeWhole(section, key, value);
    append(s, foldedKey, std::move(next));
    return true;
}

bool WorkingCopy::addSection(QStringView section, QStringView key, QStringView value,
                             const QString& foldedSection, const QString& foldedKey)
{
    const FileEncoding encoding = base_.encoding();
    QByteArray header = encodeText(u"[", encoding) + encodeText(trimLeadingBlanks(section), encoding)
                        + encodeText(u"]", encoding);
    QByteArray entry = entryLine(encodeText(trimLeadingBlanks(key), encoding), value, encoding);
    // The header is decoded and parsed again, so that a name which does not survive this is left
    // to writeWhole. The text needs a variable of its own because name is used after this line.
    const QString headerText = lineTextOf(header, encoding);
    const auto name = headerName(trimBlanks(headerText));
    // Only the first new section depends on how the file ends; later ones follow lines that
    // document() ends itself.
    if ((newSections_.empty() && !lastLineIsEnded(base_)) || !name
        || foldName(*name) != foldedSection || !readsAsEntryOf(entry, encoding, foldedKey))
        return writeWhole(section, key, value);
    newSectionByName_.insert(foldedSection, int(newSections_.size()));
    newSections_.push_back({foldedSection, std::move(header), {}});
    append(-2 - int(newSections_.size() - 1), foldedKey, std::move(entry));
    return true;
}

bool WorkingCopy::writeWhole(QStringView section, QStringView key, QStringView value)
{
    if (pending_) {
        // Lines handed out by shared() may point into these bytes, so they are kept when base_ is
        // replaced.
        kept_.push_back(base_.bytes());
        // This has to run while pending_ is set and the lists are full, or document() would return
        // the old base. Afterwards the lists must be emptied, as their line and section numbers
        // belong to that base. Sections that were new now have ordinary indexes, so numbers found
        // earlier no longer hold.
        base_ = document();
        pending_ = false;
        replaced_.clear();
        added_.clear();
        newSections_.clear();
        newSectionByName_.clear();
        addedLines_ = 0;
    }
    const std::optional<Edit> edit = planWrite(base_, section, key, value);
    if (!edit)
        return false;
    applyEdit(base_, *edit);
    // pending_ stays false, since base_ itself already holds this edit.
    changed_ = true;
    return true;
}

std::optional<WorkingCopy::LineRef> WorkingCopy::lineOf(int section, const QByteArray& key,
                                                         std::optional<LineRef> hint) const
{
    // Keys copied in a run usually sit on consecutive lines: the line after
    // the last one is tried first. Without a key on two lines, a line of the
    // key is the one the reader takes.
    if (hint && hint->section == section && !repeatsKey(section) && nextLine(*hint)) {
        // A next line that does not start with exactly this key and '=' settles nothing: the key
        // is then looked up by name.
        const QByteArrayView line = content(*hint);
        if (line.size() > key.size() && line.startsWith(key) && line[key.size()] == '=')
            return hint;
    }
    return findKey(section, QString::fromLatin1(key).toLower());
}

// Returns the index of the first key not copied, or fromKeys.size() when none is left. Keys from
// first up to that index are in place by then, with their lines added to lines. toKeys must be at
// least as long as fromKeys.
qsizetype WorkingCopy::copyValues(QStringView fromSection, QStringView toSection,
                                  const QList<QByteArray>& fromKeys,
                                  const QList<QByteArray>& toKeys, qsizetype first,
                                  std::vector<QByteArray>* lines)
{
    // The checks below work on bytes of code page 932 and would misjudge another encoding.
    if (base_.encoding() != FileEncoding::Cp932)
        return first;
    // Both numbers hold for the whole loop, because setContent and append neither add sections nor
    // rebuild base_.
    const int from = findSection(foldName(fromSection));
    const int to = findSection(foldName(toSection));
    if (from == kNoSection || to == kNoSection)
        return first;
    std::optional<LineRef> source, target;
    for (qsizetype j = first; j < fromKeys.size(); ++j) {
        const QByteArray& fromKey = fromKeys[j];
        const QByteArray& toKey = toKeys[j];
        if (!isPlainKey(fromKey) || !isPlainKey(toKey))
            return j;
        source = lineOf(from, fromKey, source);
        if (!source || !isPlainEntry(content(*source), fromKey))
            return j;
        // From key a1 to key b1, the line a1=x becomes b1 followed by =x. With equal keys the line
        // is used without copying its bytes.
        const QByteArray line = fromKey == toKey
                                    ? shared(*source)
                                    : toKey + content(*source).sliced(fromKey.size()).toByteArray();
        target = lineOf(to, toKey, target);
        if (target) {
            const QByteArrayView old = content(*target);
            if (old.size() <= toKey.size() || !old.startsWith(toKey) || old[toKey.size()] != '=')
                return j;  // the key spelled otherwise, or blanks around it
            if (old != line) {
                // Compared as text by the writer: only bytes that decode one
                // way compare as they are.
                if (!readsBackAsStored(old.sliced(toKey.size() + 1)))
                    return j;
                setContent(*target, line);
            }
        } else {
            if (!canAppend(to))
                return j;
            append(to, QString::fromLatin1(toKey).toLower(), line);
        }
        lines->push_back(line);
    }
    return fromKeys.size();
}

// Builds the bytes and the line and section tables side by side, so the result needs no parsing.
// Sections start as copies of the base's and have their line numbers moved as lines are added.
Document WorkingCopy::document() const
{
    if (!pending_)
        return base_;
    const FileEncoding encoding = base_.encoding();
    const QByteArray& in = base_.bytes();
    const QByteArray lineEnd = lineBreak(encoding);

    Document out;
    out.encoding_ = encoding;
    out.sections_ = base_.sections_;
    out.sectionByName_ = base_.sectionByName_;
    out.lines_.reserve(base_.lines_.size() + size_t(addedLines_) + newSections_.size());
    QByteArray& bytes = out.bytes_;
    bytes.reserve(in.size() + in.size() / 8 + 64);

    qsizetype from = 0;  // the next byte of the file as read to copy
    // Copying up to the start of the next line also carries over what lies between lines, such as
    // line breaks, just as it was read.
    const auto copyTo = [&](qsizetype at) {
        bytes.append(in.constData() + from, at - from);
        from = at;
    };
    const auto addLine = [&](QByteArrayView content) {
        const qsizetype begin = bytes.size();
        bytes.append(content);
        out.lines_.push_back({begin, bytes.size()});
    };

    int shift = 0;  // lines added before the section
    for (size_t s = 0; s < base_.sections_.size(); ++s) {
        const Section& old = base_.sections_[s];
        Section& now = out.sections_[s];
        // A section without a header line has a negative header, and its lines then start at 0.
        for (int i = std::max(old.header, 0); i <= old.last; ++i) {
            const LineSpan& span = base_.lines_[size_t(i)];
            copyTo(span.begin);
            if (size_t(i) < replaced_.size() && !replaced_[size_t(i)].isNull()) {
                addLine(replaced_[size_t(i)]);
                // Steps over the old text, so that the next copy starts with the line break behind
                // it.
                from = span.end;
            } else {
                const qsizetype begin = bytes.size();
                copyTo(span.end);
                out.lines_.push_back({begin, bytes.size()});
            }
        }
        if (old.header >= 0)
            now.header = old.header + shift;
        const Added* added = addedIn(int(s));
        const int count = added ? int(added->lines.size()) : 0;
        if (count > 0) {
            const LineSpan& last = base_.lines_[size_t(old.last)];
            // Takes the last line's own break along first, so that the added lines start on a
            // fresh line; canAppend has made sure there is one.
            copyTo(last.end + lineBreakLength(in, last.end, encoding));
            for (const QByteArray& line : added->lines) {
                addLine(line);
                bytes.append(lineEnd);
            }
            const int lastFromHeader = old.last - old.header;
            for (auto it = added->keys.cbegin(); it != added->keys.cend(); ++it)
                now.keys.insert(it.key(), lastFromHeader + 1 + it.value());
        }
        now.last = old.last + shift + count;
        shift += count;
    }
    // New sections go in at textEnd; bytes the file has beyond that point are copied after them by
    // the last copyTo.
    copyTo(textEnd(in, encoding));
    for (const NewSection& added : newSections_) {
        Section section;
        section.used = true;
        section.header = int(out.lines_.size());
        addLine(added.header);
        bytes.append(lineEnd);
        for (const QByteArray& line : added.body.lines) {
            addLine(line);
            bytes.append(lineEnd);
        }
        section.last = section.header + int(added.body.lines.size());
        for (auto it = added.body.keys.cbegin(); it != added.body.keys.cend(); ++it)
            section.keys.insert(it.key(), 1 + it.value());
        // The size before the push is the index the section gets.
        out.sectionByName_.insert(added.foldedName, int(out.sections_.size()));
        out.sections_.push_back(std::move(section));
    }
    copyTo(in.size());
    return out;
}

}  // namespace palquin::platform::profile
