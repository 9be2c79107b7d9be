#include "profile/working_copy.h"

#include "profile/cp932.h"
#include "profile/edit.h"
#include "profile/ini_text.h"
#include "profile/lookup.h"
#include "profile/plain_line.h"

#include <algorithm>
#include <cstring>

namespace palquin::profile {

namespace {

// Keys a copy may take line by line. A copy within the same names passes
// each name twice.
bool plainKeys(const QByteArray& fromKey, const QByteArray& toKey)
{
    const bool same = toKey.constData() == fromKey.constData() && toKey.size() == fromKey.size();
    return isPlainKey(fromKey) && (same || isPlainKey(toKey));
}

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

}  // namespace

WorkingCopy::WorkingCopy(Document base) : base_(std::move(base)) {}

int WorkingCopy::findSection(const QString& foldedName) const
{
    const int s = base_.findSection(foldedName);
    if (s >= 0)
        return s;
    const auto it = newSectionByName_.constFind(foldedName);
    return it == newSectionByName_.cend() ? kNoSection : -2 - *it;
}

inline const WorkingCopy::Added* WorkingCopy::addedIn(int section) const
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
            return LineRef{section, *it - added->keyBase, true};
    }
    return std::nullopt;
}

std::optional<WorkingCopy::LineRef> WorkingCopy::findPlainKey(int section, QByteArrayView key,
                                                              QString* folded) const
{
    if (section >= 0) {
        const int line = base_.findPlainKey(section, key);
        if (line >= 0)
            return LineRef{section, line, false};
    }
    foldName(key, folded);
    if (const Added* added = addedIn(section)) {
        const auto it = added->keys.constFind(*folded);
        if (it != added->keys.cend())
            return LineRef{section, *it - added->keyBase, true};
    }
    return std::nullopt;
}

inline bool WorkingCopy::nextLine(LineRef& at) const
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
    return section >= 0 && base_.repeatsKey(section);
}

inline QByteArrayView WorkingCopy::content(const LineRef& at) const
{
    if (at.added)
        return addedIn(at.section)->lines[size_t(at.line)];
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

inline unsigned char& WorkingCopy::readsBackOf(const LineRef& at) const
{
    if (at.added)
        return addedIn(at.section)->readsBack[size_t(at.line)];
    if (readsBack_.empty())
        readsBack_.resize(size_t(base_.lineCount()));
    return readsBack_[size_t(at.line)];
}

inline bool WorkingCopy::valueReadsBack(const LineRef& at, QByteArrayView line,
                                        qsizetype keyLength) const
{
    // A plain key holds no '=', so the value is the same whichever plain key
    // the caller found the line by.
    unsigned char& known = readsBackOf(at);
    if (known == kUnknown)
        known = readsBackAsStored(line.sliced(keyLength + 1)) ? kReadsBack : kChanges;
    return known == kReadsBack;
}

void WorkingCopy::setContent(const LineRef& at, QByteArray content, unsigned char readsBack)
{
    if (at.added) {
        addedTo(at.section).lines[size_t(at.line)] = std::move(content);
    } else {
        if (replaced_.empty())
            replaced_.resize(size_t(base_.lineCount()));
        replaced_[size_t(at.line)] = std::move(content);
    }
    readsBackOf(at) = readsBack;
    changed_ = pending_ = true;
}

bool WorkingCopy::canAppend(int section) const
{
    const Added* added = addedIn(section);
    if (section < 0 || (added && !added->lines.empty()))
        return true;  // after a line we wrote, which has its line break
    const LineSpan& last = base_.line(base_.section(section).last);
    return lineBreakLength(base_.bytes(), last.end, base_.encoding()) > 0;
}

void WorkingCopy::append(int section, const QString& foldedKey, QByteArray content,
                         unsigned char readsBack)
{
    Added& added = addedTo(section);
    added.keys.insert(foldedKey, int(added.lines.size()) + added.keyBase);
    added.lines.push_back(std::move(content));
    added.readsBack.push_back(readsBack);
    ++addedLines_;
    changed_ = pending_ = true;
}

QByteArray WorkingCopy::read(const QString& foldedSection, QByteArrayView key, int bufferSize) const
{
    return valueIn(findSection(foldedSection), key, foldName(key), bufferSize);
}

QList<QByteArray> WorkingCopy::readInSections(const QList<QByteArray>& sections, QByteArrayView key,
                                              int bufferSize) const
{
    QList<QByteArray> values(sections.size());
    const QString foldedKey = foldName(key);
    QString folded;  // its storage reused
    int near[2] = {kNoSection, kNoSection};
    for (qsizetype j = 0; j < sections.size(); ++j) {
        const int s = sectionNear(sections[j], near, &folded);
        values[j] = valueIn(s, key, foldedKey, bufferSize);
        near[0] = s;
    }
    return values;
}

QByteArray WorkingCopy::valueIn(int section, QByteArrayView key, const QString& foldedKey,
                                int bufferSize) const
{
    if (section == kNoSection)
        return {};
    QString folded;  // made only for a key not found
    const auto line =
        isPlainKey(key) ? findPlainKey(section, key, &folded) : findKey(section, foldedKey);
    if (!line)
        return {};
    const QByteArrayView text = content(*line);
    return valueOfLine(text, base_.encoding(), key, bufferSize,
                       [&](QByteArrayView) { return valueReadsBack(*line, text, key.size()); });
}

QList<QByteArray> WorkingCopy::readAll(const QString& foldedSection, const QList<QByteArray>& keys,
                                       int bufferSize) const
{
    QList<QByteArray> values(keys.size());
    const int s = findSection(foldedSection);
    if (s == kNoSection)
        return values;
    // The lines of the section as read, as a list outside a batch finds
    // them (one walk, or its index); a key not among them may be on a line
    // added since. Lines changed since keep their keys.
    const std::vector<int> lines =
        s >= 0 ? base_.findKeys(s, keys) : std::vector<int>(size_t(keys.size()), -1);
    const Added* added = addedIn(s);
    QString folded;
    for (qsizetype j = 0; j < keys.size(); ++j) {
        std::optional<LineRef> line;
        if (const int found = lines[size_t(j)]; found >= 0) {
            line = LineRef{s, found, false};
        } else if (added && !added->keys.isEmpty()) {
            foldName(keys[j], &folded);
            if (const auto it = added->keys.constFind(folded); it != added->keys.cend())
                line = LineRef{s, *it - added->keyBase, true};
        }
        if (!line)
            continue;
        const QByteArrayView text = content(*line);
        values[j] = valueOfLine(text, base_.encoding(), keys[j], bufferSize, [&](QByteArrayView) {
            return valueReadsBack(*line, text, keys[j].size());
        });
    }
    return values;
}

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
        const QString text = decodedLineText(old, encoding);
        const Entry entry = splitEntry(trimBlanks(text));
        if (entry.value && *entry.value == newValue)
            return false;
        // The key keeps its spelling in the file.
        const qsizetype keyBegin =
            advanceCharacters(old, 0, entry.key.data() - text.constData(), encoding);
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
    QByteArray header = encodeText(u"[", encoding)
        + encodeText(trimLeadingBlanks(section), encoding) + encodeText(u"]", encoding);
    QByteArray entry = entryLine(encodeText(trimLeadingBlanks(key), encoding), value, encoding);
    const QString headerText = decodedLineText(header, encoding);
    const auto name = headerName(trimBlanks(headerText));
    if ((newSections_.empty() && !lastLineIsEnded(base_)) || !name
        || foldName(*name) != foldedSection || !readsAsEntryOf(entry, encoding, foldedKey))
        return writeWhole(section, key, value);
    newSectionByName_.insert(foldedSection, int(newSections_.size()));
    newSections_.push_back({foldedSection, std::move(header), {}});
    newSections_.back().body.keyBase = 1;  // its lines follow its header
    append(-2 - int(newSections_.size() - 1), foldedKey, std::move(entry));
    return true;
}

bool WorkingCopy::writeWhole(QStringView section, QStringView key, QStringView value)
{
    if (pending_) {
        kept_.push_back(base_.bytes());
        base_ = document();
        pending_ = false;
        added_.clear();
        newSections_.clear();
        newSectionByName_.clear();
        addedLines_ = 0;
    }
    // The per-line tables follow base_, whose lines change below; with
    // nothing pending they hold nothing else.
    readsBack_.clear();
    replaced_.clear();
    hintHolds_.clear();
    const std::optional<Edit> edit = planWrite(base_, section, key, value);
    if (!edit)
        return false;
    applyEdit(base_, *edit);
    changed_ = true;
    return true;
}

std::optional<WorkingCopy::LineRef> WorkingCopy::firstLine(int section) const
{
    if (section >= 0) {
        const Section& s = base_.sections_[size_t(section)];
        if (s.header < s.last)
            return LineRef{section, s.header + 1, false};
    }
    const Added* added = addedIn(section);
    if (!added || added->lines.empty())
        return std::nullopt;
    return LineRef{section, 0, true};
}

bool WorkingCopy::plainDistinct(const QList<QByteArray>& keys) const
{
    if (keys.constData() == distinctKeys_.constData() && keys.size() == distinctKeys_.size())
        return true;
    if (!std::all_of(keys.begin(), keys.end(),
                     [](const QByteArray& key) { return isPlainKey(key); }))
        return false;
    // A genre's list holds 98,301 keys.
    PlainKeyTable table = plainKeyTable(keys);
    if (std::any_of(table.sameAs.begin(), table.sameAs.end(), [](int k) { return k >= 0; }))
        return false;
    distinctKeys_ = keys;
    distinctCells_ = std::move(table.cells);
    return true;
}

bool WorkingCopy::holdsKeyOutside(const LineRef& at) const
{
    const QByteArrayView line = content(at);
    const qsizetype end = line.indexOf('=');
    if (end <= 0 || !isPlainKey(line.first(end)))
        return false;  // a key read the long way
    const QByteArrayView key = line.first(end);
    const size_t mask = distinctCells_.size() - 1;
    for (size_t i = plainKeyHash(key) & mask; distinctCells_[i] >= 0; i = (i + 1) & mask) {
        if (sameAsciiName(distinctKeys_.at(distinctCells_[i]), key))
            return false;
    }
    return true;
}

qsizetype WorkingCopy::copyInStep(int from, int to, const QList<QByteArray>& keys, qsizetype first,
                                  std::optional<LineRef>& source, std::optional<LineRef>& target,
                                  QString* folded)
{
    if (keys.isEmpty() || !plainDistinct(keys))
        return first;
    std::optional<LineRef> s = firstLine(from), t = firstLine(to);
    // Both lines done: kept as the hints, and the next ones taken.
    const auto step = [&] {
        source = s;
        target = t;
        if (!nextLine(*s))
            s.reset();
        if (!nextLine(*t))
            t.reset();
    };
    // A few first lines of keys the list does not name are passed over (a
    // holding section's genre name before the genre's keys).
    for (std::optional<LineRef>* at : {&s, &t}) {
        for (int passed = 0; *at && !isEntryOf(content(**at), keys[0]) && holdsKeyOutside(**at);
             ++passed) {
            if (passed == kStepChecked)
                return first;
            if (!nextLine(**at))
                at->reset();
        }
    }
    // The pairs before `first`, made another way (the first key of a new
    // section makes the section), must sit on the lines that follow.
    for (qsizetype j = 0; j < first; ++j) {
        if (!s || !t || !isEntryOf(content(*s), keys[j]) || !isEntryOf(content(*t), keys[j]))
            return first;
        step();
    }
    bool appending = false;
    qsizetype j = first;
    for (; j < keys.size() && s; ++j) {
        const QByteArray& key = keys[j];
        const QByteArrayView sourceLine = content(*s);
        if (!isEntryOf(sourceLine, key) || !valueReadsBack(*s, sourceLine, key.size()))
            break;
        QByteArray line = shared(*s);
        if (t) {
            const QByteArrayView old = content(*t);
            if (!isEntryOf(old, key))
                break;
            if (!sameBytes(old, line)) {
                if (!valueReadsBack(*t, old, key.size()))
                    break;
                setContent(*t, std::move(line), kReadsBack);
            }
        } else {
            // Every line of the section holds a key before this one.
            if (!canAppend(to))
                break;
            foldName(key, folded);
            Added& added = addedTo(to);
            if (!appending) {
                // A copy into a new holding section adds every key: its
                // index grows once.
                added.keys.reserve(added.keys.size() + (keys.size() - j));
                appending = true;
            }
            append(to, *folded, std::move(line), kReadsBack);
            t = LineRef{to, int(added.lines.size()) - 1, true};
        }
        step();
    }
    return j;
}

inline bool WorkingCopy::hintHolds(int section) const
{
    if (section < 0)
        return true;  // a new section holds only keys it lacked
    if (hintHolds_.empty())
        hintHolds_.resize(base_.sections_.size(), kUnknown);
    unsigned char& known = hintHolds_[size_t(section)];
    if (known == kUnknown) {
        // A section of a few lines is walked, never indexed: a renumbering
        // meets every genre's section, and walking a handful of lines costs
        // what checking them for a second line would.
        known = base_.walksKeys(section) || base_.repeatsKey(section) ? kLookUp : kHintHolds;
    }
    return known == kHintHolds;
}

std::optional<WorkingCopy::LineRef> WorkingCopy::lineOf(int section, const QList<QByteArray>& keys,
                                                        qsizetype j, std::optional<LineRef> hint,
                                                        qsizetype* run, QString* folded) const
{
    // Keys copied in a run usually sit on consecutive lines: the line after
    // the last one is tried first. Without a key on two lines, a line of the
    // key is the one the reader takes; so it is when the lines before it
    // hold other keys. Copies change lines only under the key they had.
    const QByteArray& key = keys[j];
    if (hint && hint->section == section) {
        bool holds = hintHolds(section);
        if (!holds && *run >= 0) {
            holds = true;
            for (qsizetype i = *run; holds && i < j; ++i)
                holds = !sameAsciiName(keys[i], key);
        }
        if (holds && nextLine(*hint) && isEntryOf(content(*hint), key))
            return hint;
    }
    const std::optional<LineRef> found = findPlainKey(section, key, folded);
    const bool firstLine = section >= 0 && found && !found->added
        && found->line == base_.sections_[size_t(section)].header + 1;
    *run = firstLine ? j : -1;
    return found;
}

std::optional<WorkingCopy::LineRef>& WorkingCopy::CopyHints::Recent::of(int section)
{
    for (int k = 0; k < 2; ++k) {
        if (sections[k] == section) {
            newest = k;
            return lines[k];
        }
    }
    newest = 1 - newest;
    sections[newest] = section;
    lines[newest].reset();
    return lines[newest];
}

int WorkingCopy::sectionNear(QByteArrayView name, const int (&near)[2], QString* folded) const
{
    const int count = int(base_.sections_.size());
    if (isPlainKey(name)) {
        for (const int n : near) {
            for (int s = std::max(n, 0); n >= 0 && s <= n + 1 && s < count; ++s) {
                const Section& section = base_.sections_[size_t(s)];
                if (!section.used || section.header < 0)
                    continue;
                const LineSpan& span = base_.line(section.header);
                const char* header = base_.bytes().constData() + span.begin;
                if (span.end - span.begin == name.size() + 2 && header[0] == '['
                    && header[name.size() + 1] == ']'
                    && std::memcmp(header + 1, name.data(), size_t(name.size())) == 0)
                    return s;
            }
        }
    }
    foldName(name, folded);
    return findSection(*folded);
}

qsizetype WorkingCopy::copyValues(QByteArrayView fromSection, QByteArrayView toSection,
                                  const QList<QByteArray>& fromKeys,
                                  const QList<QByteArray>& toKeys, qsizetype first,
                                  CopyHints& hints)
{
    // A renumbering copies whole sections: this is most of a genre's delete
    // and move, so each key is tried on the line after the last one of its
    // section first, and a line copied under the same key is shared, not
    // copied.
    if (base_.encoding() != FileEncoding::Cp932)
        return first;
    const int from = sectionNear(fromSection, hints.source.sections, &hints.folded);
    const int to = sectionNear(toSection, hints.target.sections, &hints.folded);
    if (from == kNoSection || to == kNoSection)
        return first;
    std::optional<LineRef>& source = hints.source.of(from);
    std::optional<LineRef>& target = hints.target.of(to);
    qsizetype sourceRun = -1, targetRun = -1;  // see lineOf
    QString& folded = hints.folded;  // of the key last looked up and not found
    // Resumed after a few pairs made another way, the pairs before are
    // checked again; later on, pairs go one by one.
    if (first <= kStepChecked && fromKeys.constData() == toKeys.constData()
        && fromKeys.size() == toKeys.size()) {
        const qsizetype done = copyInStep(from, to, fromKeys, first, source, target, &folded);
        if (done > first)
            sourceRun = targetRun = 0;  // the lines before hold other keys
        first = done;
    }
    bool appending = false;
    for (qsizetype j = first; j < fromKeys.size(); ++j) {
        const QByteArray& fromKey = fromKeys[j];
        const QByteArray& toKey = toKeys[j];
        if (!plainKeys(fromKey, toKey))
            return j;
        source = lineOf(from, fromKeys, j, source, &sourceRun, &folded);
        if (!source)
            return j;
        const QByteArrayView sourceLine = content(*source);
        if (!isEntryOf(sourceLine, fromKey) || !valueReadsBack(*source, sourceLine, fromKey.size()))
            return j;
        QByteArray line;
        if (fromKey == toKey) {
            line = shared(*source);
        } else {
            const QByteArrayView rest = sourceLine.sliced(fromKey.size());
            line.reserve(toKey.size() + rest.size());
            line.append(toKey).append(rest);
        }
        target = lineOf(to, toKeys, j, target, &targetRun, &folded);
        if (target) {
            const QByteArrayView old = content(*target);
            if (!isEntryOf(old, toKey))
                return j;  // the key spelled otherwise, or blanks around it
            if (!sameBytes(old, line)) {
                // Compared as text by the writer: only bytes that decode one
                // way compare as they are.
                if (!valueReadsBack(*target, old, toKey.size()))
                    return j;
                setContent(*target, std::move(line), kReadsBack);
            }
        } else {
            if (!canAppend(to))
                return j;
            if (!appending) {
                // A copy into a new holding section adds every key: its
                // index grows once.
                Added& added = addedTo(to);
                added.keys.reserve(added.keys.size() + (fromKeys.size() - j));
                appending = true;
            }
            append(to, folded, std::move(line), kReadsBack);
        }
    }
    return fromKeys.size();
}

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
    out.sectionCells_ = base_.sectionCells_;
    out.namedSections_ = base_.namedSections_;
    // The index is shared while every line keeps its key where it was.
    out.keys_ = base_.keys_;
    if (addedLines_ > 0 || !newSections_.empty())
        out.keysToChange();
    out.lines_.reserve(base_.lines_.size() + size_t(addedLines_) + newSections_.size());
    // At most the file as read and every new line with its line break: the
    // bytes are put in place without growing.
    qsizetype bound = in.size();
    for (const QByteArray& line : replaced_)
        bound += line.size();
    const auto boundOf = [&](const Added& added) {
        for (const QByteArray& line : added.lines)
            bound += line.size() + lineEnd.size();
    };
    for (const Added& added : added_)
        boundOf(added);
    for (const NewSection& added : newSections_) {
        bound += added.header.size() + lineEnd.size();
        boundOf(added.body);
    }
    QByteArray& bytes = out.bytes_;
    bytes.resize(bound);
    char* const data = bytes.data();
    qsizetype size = 0;
    const auto put = [&](const char* text, qsizetype n) {
        std::memcpy(data + size, text, size_t(n));
        size += n;
    };

    qsizetype from = 0;  // the next byte of the file as read to copy
    const auto copyTo = [&](qsizetype at) {
        put(in.constData() + from, at - from);
        from = at;
    };
    const auto addLine = [&](QByteArrayView content) {
        const qsizetype begin = size;
        put(content.data(), content.size());
        out.lines_.push_back({begin, size});
    };

    int shift = 0;  // lines added before the section
    for (size_t s = 0; s < base_.sections_.size(); ++s) {
        const Section& old = base_.sections_[s];
        Section& now = out.sections_[s];
        for (int i = std::max(old.header, 0); i <= old.last; ++i) {
            const LineSpan& span = base_.lines_[size_t(i)];
            if (size_t(i) < replaced_.size() && !replaced_[size_t(i)].isNull()) {
                copyTo(span.begin);
                addLine(replaced_[size_t(i)]);
                from = span.end;
            } else {
                // Copied later with the bytes around it, in one piece.
                const qsizetype moved = size - from;
                out.lines_.push_back({span.begin + moved, span.end + moved});
            }
        }
        if (old.header >= 0)
            now.header = old.header + shift;
        const Added* added = addedIn(int(s));
        const int count = added ? int(added->lines.size()) : 0;
        if (count > 0) {
            const LineSpan& last = base_.lines_[size_t(old.last)];
            copyTo(last.end + lineBreakLength(in, last.end, encoding));
            for (const QByteArray& line : added->lines) {
                addLine(line);
                put(lineEnd.constData(), lineEnd.size());
            }
            const int lastFromHeader = old.last - old.header;
            if (out.table().state[s] != Document::kNotIndexed) {
                for (auto it = added->keys.cbegin(); it != added->keys.cend(); ++it)
                    out.addKey(int(s), lastFromHeader + 1 + it.value(), foldedNameHash(it.key()));
            }
        }
        now.last = old.last + shift + count;
        shift += count;
    }
    copyTo(textEnd(in, encoding));
    for (const NewSection& added : newSections_) {
        Section section;
        section.used = true;
        section.header = int(out.lines_.size());
        addLine(added.header);
        put(lineEnd.constData(), lineEnd.size());
        for (const QByteArray& line : added.body.lines) {
            addLine(line);
            put(lineEnd.constData(), lineEnd.size());
        }
        section.last = section.header + int(added.body.lines.size());
        out.sections_.push_back(section);
        out.nameSection(int(out.sections_.size()) - 1, foldedNameHash(added.foldedName));
    }
    copyTo(in.size());
    bytes.truncate(size);
    return out;
}

}  // namespace palquin::profile
