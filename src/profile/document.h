#pragma once
// A data file parsed once: its bytes as they are on disk, and an index of its
// non-blank lines, sections and keys for lookups in constant time. The bytes
// are kept so that a write can change one line and keep every other byte.
// The key index keeps no key as a string: a look-up compares with the line's
// own bytes. A section's keys are indexed when it is first looked up so
// (the first few keys of a section are found by walking it), so that opening
// a file costs little more than splitting it into lines.

#include "profile/file_encoding.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace palquin::profile {

struct Section {
    int header = -1;  // line of "[name]"; -1 for the keys before any header
    int last = -1;  // its last non-blank line (entry, comment, junk or header)
    bool used = false;  // first section of its name: the only one looked at
};

class WorkingCopy;

// A line's decoded text up to its first NUL, untrimmed: what the grammar of
// ini_text.h reads.
QString decodedLineText(QByteArrayView line, FileEncoding encoding);

// The hash the key index keeps of a folded name.
quint32 foldedNameHash(QStringView folded);
// The same of a name of ASCII bytes, folded as it is compared.
quint32 plainKeyHash(QByteArrayView key);

// A list of plain keys by plainKeyHash, open addressing: `cells` holds the
// index of the first of each name (-1 where empty), `sameAs[j]` that first
// index for a key the list names again (else -1).
struct PlainKeyTable {
    std::vector<int> cells;
    size_t mask = 0;
    std::vector<quint32> hashes;  // per key
    std::vector<int> sameAs;
};
PlainKeyTable plainKeyTable(const QList<QByteArray>& keys);

class Document {
public:
    Document();  // no file yet: empty, code page 932
    explicit Document(QByteArray bytes);

    const QByteArray& bytes() const { return bytes_; }
    FileEncoding encoding() const { return encoding_; }

    // -1 when missing. Names are given folded (see foldName).
    int findSection(const QString& foldedName) const;
    int findKey(int section, const QString& foldedKey) const;
    // The same for a key of ASCII letters and digits (isPlainKey) as it is:
    // nothing is folded on the way, as a copy looks up every key it moves.
    int findPlainKey(int section, QByteArrayView key) const;
    // Whether some key of the section has a second line.
    bool repeatsKey(int section) const;
    // Whether the section's keys are found by walking its few lines, never
    // indexed: each look-up costs no more than one in an index would.
    bool walksKeys(int section) const;
    // The section about to be looked up for many keys: indexed now.
    void indexKeys(int section) const;
    // findKey of each of `keys`, given in code page 932 (a list's names):
    // one walk through the section, or the index when it has one. *plain
    // tells whether every key is plain (isPlainKey), as it was looked at.
    std::vector<int> findKeys(int section, const QList<QByteArray>& keys,
                              bool* plain = nullptr) const;
    const Section& section(int index) const { return sections_[size_t(index)]; }
    const LineSpan& line(int index) const { return lines_[size_t(index)]; }
    int lineCount() const { return int(lines_.size()); }
    // The line's decoded text up to its first NUL, untrimmed.
    QString lineText(int index) const;

    // Keep the index in step after the file was written with one change.
    // The line's text (before its line break) becomes `content`.
    void replaceLine(int index, QByteArrayView content);
    // A new entry, `content` followed by `lineBreak`, is put at byte `at`,
    // the start of the line after the section's last line.
    void insertLine(int section, qsizetype at, QByteArrayView content, QByteArrayView lineBreak,
                    const QString& foldedKey);

private:
    friend class WorkingCopy;  // builds the document of its changed bytes directly

    // Line `index`, the last parsed, as a header or a line of the last
    // section; false for a blank line, which is not kept.
    bool addLine(int index);
    // Line `index`, no header, as a line of the last section.
    void addEntryLine(int index);
    // Line `index` as the header of a section whose folded name has `hash`.
    void addSection(int index, quint32 nameHash);
    void shiftLinesFrom(int index, qsizetype delta);

    // The section index: the hash of each used section's folded name and the
    // section, in open addressing. It keeps no name as a string: a look-up
    // compares with the header's own bytes, so that a file of many sections
    // is parsed without a string for each.
    struct SectionCell {
        quint32 hash = 0;
        int section = -1;  // -1: empty
    };
    // A used section into the index.
    void nameSection(int section, quint32 nameHash);
    // The folded name of the section, and whether it is `folded`.
    QString sectionName(int section) const;
    bool sectionNameIs(int section, QStringView folded) const;

    // The key index: folded key -> its first line in a used section,
    // counted from the header, so that a line put into one section leaves
    // the others' entries as they are. Open addressing. Shared between
    // copies of the document while their sections hold the same keys on the
    // same lines; a section is indexed into it when first needed, by
    // whichever copy needs it.
    struct KeyCell {
        quint32 hash = 0;  // of the folded key and the section (cellHash)
        int section = -1;  // -1: empty
        int offset = 0;
    };
    struct KeyTable {
        std::vector<KeyCell> cells;
        qsizetype used = 0;
        // Per section: kNotIndexed, kIndexed or kRepeatsKey; and how many
        // lines look-ups walked before it was indexed.
        std::vector<unsigned char> state;
        std::vector<int> walked;
    };
    static constexpr unsigned char kNotIndexed = 0, kIndexed = 1, kRepeatsKey = 2;
    static constexpr int kWalkedLines = 8;
    static quint32 cellHash(quint32 keyHash, int section);
    // Whether the key of line `index`, no header, folds to `folded`.
    bool lineKeyIs(int index, QStringView folded) const;
    // The same for a plain key as it is.
    bool lineKeyIs(int index, QByteArrayView plainKey) const;
    // findKey's walk or index, `isKey` telling a line of the key and
    // `keyHash` giving its hash for the index.
    template <typename IsKey, typename KeyHash>
    int findLine(int section, IsKey isKey, KeyHash keyHash) const;
    // The hash of the folded key of line `index`, no header. When the line
    // had to be decoded to be read, *folded is the folded key and *decoded
    // is set.
    quint32 lineKeyHash(int index, QString* folded, bool* decoded) const;
    int firstLineOf(int section) const { return sections_[size_t(section)].header + 1; }
    KeyTable& table() const;  // sized to the sections
    // A key not in the section yet, the section indexed.
    void addKey(int section, int offset, quint32 keyHash) const;
    // The table, no longer shared, for a change of lines.
    KeyTable& keysToChange();

    mutable std::shared_ptr<KeyTable> keys_;

    QByteArray bytes_;
    FileEncoding encoding_ = FileEncoding::Cp932;
    std::vector<LineSpan> lines_;
    std::vector<Section> sections_;  // in file order
    std::vector<SectionCell> sectionCells_;
    qsizetype namedSections_ = 0;
};

}  // namespace palquin::profile
