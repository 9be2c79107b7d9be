#pragma once
// A file being changed by one action: the file as it was read and the lines
// changed or added since, so that a key costs what its line costs, not what
// the file does. At every moment its bytes are those the same writes, made
// one by one on the file (edit.h), would have left. What the line tables
// cannot show (a line that would read as another key, a key after a last
// line without its line break, a section after such a line) is done on the
// whole bytes instead.

#include "profile/document.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace palquin::profile {

class WorkingCopy {
public:
    explicit WorkingCopy(Document base);

    // As readValue on the bytes now: the section folded (foldName), the key
    // in code page 932.
    QByteArray read(const QString& foldedSection, QByteArrayView key, int bufferSize) const;
    // read of `key` in each of `sections` (code page 932): sections that
    // follow each other in the file are found beside each other.
    QList<QByteArray> readInSections(const QList<QByteArray>& sections, QByteArrayView key,
                                     int bufferSize) const;

    // read for each of `keys`, given in code page 932, the section looked up
    // once.
    QList<QByteArray> readAll(const QString& foldedSection, const QList<QByteArray>& keys,
                              int bufferSize) const;

    // As planWrite and applyEdit on the bytes now; false when the key held
    // the value already.
    bool write(QStringView section, QStringView key, QStringView value);

    // From pair `first` on, as write(toSection, toKeys[j], v) with v the
    // value that read(fromSection, fromKeys[j]) gives, decoded. Done line by
    // line without decoding, so only while that changes nothing on the way:
    // a file in code page 932, keys of ASCII letters and digits spelled so in
    // the file, values that read back as they are stored (no blanks at their
    // ends, no outer quotes, at most 254 bytes, characters that map back to
    // the same bytes). The answer is the first pair not done, fromKeys.size()
    // when all are: the caller makes that one the slow way and goes on after
    // it. The sections are given in code page 932. `hints` keeps where the
    // copies before this one read and wrote, from one copy to the next: a
    // run of copies between numbered sections finds each section and key
    // beside those of the copies before, without looking them up.
    class CopyHints;
    qsizetype copyValues(QByteArrayView fromSection, QByteArrayView toSection,
                         const QList<QByteArray>& fromKeys, const QList<QByteArray>& toKeys,
                         qsizetype first, CopyHints& hints);

    bool changed() const { return changed_; }
    FileEncoding encoding() const { return base_.encoding(); }

    // The file's bytes now, parsed: built from the tables, not parsed anew.
    Document document() const;

private:
    // A line of a section: a line of the file as read, or one added since.
    struct LineRef {
        int section;  // see findSection
        int line;  // base line index, or index among the added lines
        bool added;
    };
    struct Added {
        std::vector<QByteArray> lines;
        mutable std::vector<unsigned char> readsBack;  // per line, see readsBack_
        // Folded key -> index in `lines`, plus `keyBase`: a new section's
        // index is already its table as the document will hold it (lines
        // counted from the header), so that it is taken over whole.
        QHash<QString, int> keys;
        int keyBase = 0;
    };
    struct NewSection {
        QString foldedName;
        QByteArray header;
        Added body;
    };
    static constexpr int kNoSection = -1;

public:
    class CopyHints {
    public:
        CopyHints() = default;

    private:
        friend class WorkingCopy;
        // Of the last two sections read from (or written to): each one's
        // last line, the one used last replaced last.
        struct Recent {
            std::optional<LineRef> lines[2];
            int sections[2] = {kNoSection, kNoSection};
            int newest = 0;
            // The slot of `section`, emptied when it held another.
            std::optional<LineRef>& of(int section);
        };
        Recent source, target;
        QString folded;  // a name folded, its storage reused
    };

private:
    // Whether a line's value reads back as it is stored, once known; so,
    // of a section, hintHolds.
    static constexpr unsigned char kUnknown = 0, kReadsBack = 1, kChanges = 2;
    static constexpr unsigned char kHintHolds = 1, kLookUp = 2;

    // >= 0: a section of the file as read; <= -2: new section -2 - n.
    int findSection(const QString& foldedName) const;
    std::optional<LineRef> findKey(int section, const QString& foldedKey) const;
    // findKey of a plain key as it is. When it is not found, *folded is the
    // folded key.
    std::optional<LineRef> findPlainKey(int section, QByteArrayView key, QString* folded) const;
    bool nextLine(LineRef& at) const;
    // The line of the plain key keys[j] in the section, tried first after
    // `hint`: taken there where hintHolds, or where the lines before it hold
    // keys[*run] to keys[j - 1] and keys the copy does not name, none of
    // them the key (so a few lines are not walked for every key). *run
    // follows: -1 while no such run is known. When the key had to be looked
    // up and is not there, *folded is the folded key.
    std::optional<LineRef> lineOf(int section, const QList<QByteArray>& keys, qsizetype j,
                                  std::optional<LineRef> hint, qsizetype* run,
                                  QString* folded) const;
    bool repeatsKey(int section) const;
    // copyValues of one list of keys in both sections (from pair `first`),
    // line beside line from their first lines on, past a few lines of keys
    // the list does not name: while each pair's lines are the next of each
    // section, the lines before them hold other keys, so they are the lines
    // a look-up finds (and a section whose lines are all passed lacks the
    // key). A genre copied onto another, or to the holding section and
    // back, is copied so, without a look-up. The answer is the first pair
    // not done; `source` and `target` are the lines of the last one done.
    qsizetype copyInStep(int from, int to, const QList<QByteArray>& keys, qsizetype first,
                         std::optional<LineRef>& source, std::optional<LineRef>& target,
                         QString* folded);
    // How many pairs made before copyInStep it checks again.
    static constexpr qsizetype kStepChecked = 8;
    // The first line of a section, base or added.
    std::optional<LineRef> firstLine(int section) const;
    // Whether the keys are plain and no two of them the same name; the
    // last list found so is kept.
    bool plainDistinct(const QList<QByteArray>& keys) const;
    // Whether the line's key is plain and none of that list's.
    bool holdsKeyOutside(const LineRef& at) const;
    // Whether lineOf's hint may be taken in the section: no key of it has
    // a second line, and it is no section walked (walking its few lines
    // costs what checking them would). Kept once known.
    bool hintHolds(int section) const;
    // read in the section found.
    QByteArray valueIn(int section, QByteArrayView key, const QString& foldedKey,
                       int bufferSize) const;
    // The section of the name (code page 932): one of `near` or the one
    // after it when its header is "[name]" as the bytes are, else looked up.
    int sectionNear(QByteArrayView name, const int (&near)[2], QString* folded) const;
    QByteArrayView content(const LineRef& at) const;
    // Whether the value of the line "key=value", the key keyLength bytes of
    // ASCII letters and digits, reads back as it is stored (copyValues). The
    // line is content(at).
    bool valueReadsBack(const LineRef& at, QByteArrayView line, qsizetype keyLength) const;
    unsigned char& readsBackOf(const LineRef& at) const;
    // The line's text without copying it.
    QByteArray shared(const LineRef& at) const;
    void setContent(const LineRef& at, QByteArray content, unsigned char readsBack = kUnknown);
    Added& addedTo(int section);
    const Added* addedIn(int section) const;
    // Whether a key added to the section goes on a line of its own.
    bool canAppend(int section) const;
    void append(int section, const QString& foldedKey, QByteArray content,
                unsigned char readsBack = kUnknown);
    bool addSection(QStringView section, QStringView key, QStringView value,
                    const QString& foldedSection, const QString& foldedKey);
    // The write on the whole bytes, the tables folded in first.
    bool writeWhole(QStringView section, QStringView key, QStringView value);

    Document base_;
    // Earlier texts of base_, which lines shared from them point into.
    std::vector<QByteArray> kept_;
    std::vector<QByteArray> replaced_;  // per base line; null: as read
    // Per base line, of its text now (as read or replaced): kUnknown,
    // kReadsBack or kChanges. A line copied from one that reads back does.
    mutable std::vector<unsigned char> readsBack_;
    // Per base section, hintHolds once known. Writes change a line only
    // under the key it had and add only keys the section lacks: it holds
    // until base_ is parsed anew.
    mutable std::vector<unsigned char> hintHolds_;
    // The last list plainDistinct found so, held: its storage stays its own.
    mutable QList<QByteArray> distinctKeys_;
    mutable std::vector<int> distinctCells_;  // its keys by plainKeyHash, open addressing
    std::vector<Added> added_;  // per base section
    std::vector<NewSection> newSections_;
    QHash<QString, int> newSectionByName_;
    int addedLines_ = 0;
    bool pending_ = false;  // the tables hold changes not in base_
    bool changed_ = false;  // the bytes differ from the file as read
};

}  // namespace palquin::profile
