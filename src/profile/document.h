#pragma once
// A data file parsed once: its bytes as they are on disk, and an index of its
// non-blank lines, sections and keys for lookups in constant time. The bytes
// are kept so that a write can change one line and keep every other byte.
// The key index keeps no key as a string: a look-up compares with the line's
// own bytes, so that parsing a file costs little more than splitting it.

#include "profile/file_encoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace palquin::profile {

struct LineSpan {
    qsizetype begin;  // first byte of the line
    qsizetype end;  // its CR or LF, or the end of the text
};

struct Section {
    int header = -1;  // line of "[name]"; -1 for the keys before any header
    int last = -1;  // its last non-blank line (entry, comment, junk or header)
    bool used = false;  // first section of its name: the only one looked at
    bool repeatsKey = false;  // some key has a second line (when used)
};

class WorkingCopy;

// A line's decoded text up to its first NUL, untrimmed: what the grammar of
// ini_text.h reads.
QString decodedLineText(QByteArrayView line, FileEncoding encoding);

// The hash the key index keeps of a folded name.
quint32 foldedNameHash(QStringView folded);

class Document {
public:
    Document();  // no file yet: empty, code page 932
    explicit Document(QByteArray bytes);

    const QByteArray& bytes() const { return bytes_; }
    FileEncoding encoding() const { return encoding_; }

    // -1 when missing. Names are given folded (see foldName).
    int findSection(const QString& foldedName) const;
    int findKey(int section, const QString& foldedKey) const;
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

    void addLine(qsizetype begin, qsizetype end);
    // The last line of lines_, which is no header, as an entry of the last
    // section; its key folded is *foldedKey, or when null, the line's plain
    // key (plainEntryKeyEnd), hashed as `keyHash`.
    void addEntryLine(quint32 keyHash, const QString* foldedKey);
    void shiftLinesFrom(int index, qsizetype delta);

    // The key index: folded key -> its first line in a used section,
    // counted from the header, so that a line put into one section leaves
    // the others' entries as they are. Open addressing; shared between
    // copies of the document until one of them adds a key.
    struct KeySlot {
        quint32 hash = 0;  // of the folded key and the section (slotHash)
        int section = -1;  // -1: empty
        int offset = 0;
    };
    struct KeyTable {
        std::vector<KeySlot> cells;
        qsizetype used = 0;
    };
    static quint32 slotHash(quint32 keyHash, int section);
    // Whether the key of entry line `index` folds to `folded`.
    bool lineKeyIs(int index, QStringView folded) const;
    // A key not in the section yet.
    void addKey(int section, int offset, quint32 keyHash);
    KeyTable& keysToChange();

    std::shared_ptr<KeyTable> keys_;

    QByteArray bytes_;
    FileEncoding encoding_ = FileEncoding::Cp932;
    std::vector<LineSpan> lines_;
    std::vector<Section> sections_;  // in file order
    QHash<QString, int> sectionByName_;  // folded name -> first section
};

}  // namespace palquin::profile
