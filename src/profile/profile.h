#pragma once
// Reading and writing single keys of an initialization file, byte for byte as
// the Windows profile functions GetPrivateProfileStringA and
// WritePrivateProfileStringA do with text in code page 932, so that files
// written by either side read the same on the other. Names and values are
// code page 932 bytes (see cp932.h); a file with a UTF-16LE byte order mark is
// read and written as UTF-16LE.
//
// Where this differs from those functions, it is on the side of the data:
// every write replaces the file atomically, synced to disk before and after
// the rename, and keeps its mode; the writes of one action can be collected
// into one replace (a batch); names or values that would break the file into
// other keys are refused.
//
// The code, in src/profile/:
//   ini_text        the grammar of a line: blanks, headers, entries, quotes
//   file_encoding   code page 932 or UTF-16LE; splitting bytes into lines
//   document        a parsed file: its bytes and an index of sections and keys
//   working_copy    a file being changed by a batch, line by line
//   plain_line      lines whose bytes already are their value: the fast way of
//                   copies and lists
//   lookup          reading values, cut to the buffer
//   edit            planning a write as one change to the bytes
//   file_stamp      telling versions of a file apart with one stat()
//   document_cache  parsed files kept while unchanged on disk
//   write_target    where a write lands (links), and whether it may
//   replace_file    the atomic, synced replace, and cleaning up after a killed writer
//   cp932, cp932_table   the code page (the table is generated)
//
// The engine sits on a floor of its own, below the data layer and beside
// the desktop's services, and reaches the system only for files. Its durable
// replace (write_target, replace_file, file_stamp, document_cache) stays
// with it rather than in platform/: what a batch promises, one synced replace
// or nothing and never a text it was not made for, is kept by the replace
// and the cache together, and no other part of the program replaces files.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace palquin::profile {

// The buffer the program reads every value with: 254 bytes and the NUL.
inline constexpr int kReadBufferSize = 255;

// Rules of the format its callers need to keep a value whole:
// 09-0D, 1A (^Z) and space, which a read trims off a value's ends (the
// ideographic space is text);
bool isBlank(QChar c);
// the longest run of whole characters from the start of valid code page
// 932 text that fits in `limit` bytes, as a read cuts a value.
QByteArray cutToWholeCharacters(const QByteArray& text, qsizetype limit);

// What GetPrivateProfileStringA with the default "" puts in a buffer of
// bufferSize bytes, up to its NUL: at most bufferSize - 1 bytes, and never
// half a double-byte character. "" for a missing file, section or key, a line
// without '=', a directory or a dangling link. Section and key match without
// ASCII case and without their blanks at both ends; the first section and the
// first key of a name win. Keys before the first section are in section "".
QByteArray readString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                      int bufferSize = kReadBufferSize);

// readString for each of `keys` in `section`: the file is looked up once.
QList<QByteArray> readStrings(const QString& filePath, QByteArrayView section,
                              const QList<QByteArray>& keys, int bufferSize = kReadBufferSize);

// readStrings with a buffer of limit + 1 bytes, each value decoded from code
// page 932, and (*cut)[j] telling whether the file holds more of it than
// came back: a list of 32,767 names is read without a byte array for each.
QStringList readTexts(const QString& filePath, QByteArrayView section,
                      const QList<QByteArray>& keys, int limit, QList<bool>* cut);

// Stores value under key in section, as WritePrivateProfileStringA does on
// Windows: a new file is "[section]\r\nkey=value\r\n"; a new section is
// appended; a new key follows the section's last non-blank line; an existing
// key's line becomes "key=value" (the key spelled as in the file) and every
// other byte stays. The value loses its leading blanks. Writing the value a key
// has leaves the file untouched. False, with the file as it was, when the
// file or its folder may not be written, the path is a directory or a dangling
// link, the write fails (a full disk), or a name or the value holds CR, LF or
// NUL. Writes follow links; a new file gets mode 0600, a replaced one keeps
// its mode and, where permitted, its owner.
bool writeString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value);

// One action's writes to one file, saved as one replace. From beginBatch to
// endBatch, readString, writeString and copyValues on `filePath` work on a
// copy of the file in memory, taken at the first of them, and see the writes
// made so far; endBatch replaces the file once with what the same writes,
// made one by one, would have left. One batch at a time; writes to other
// files go on as outside one.
void beginBatch(const QString& filePath);

// Why endBatch saved nothing, besides an errno of the step that failed.
// Both are below 0, where no errno lies.
inline constexpr int kRefusedWrite = -1;  // a write of the batch was refused
inline constexpr int kChangedMeanwhile = -2;  // the file is not the text the batch was for

// The text of a file as a reader meets it now: whether it is there, and its
// bytes. What a window showed was read from one of these.
struct FileText {
    bool exists = false;
    QByteArray bytes;
    bool operator==(const FileText& other) const;
};
// Outside a batch, or of another file than the batch's.
FileText currentText(const QString& filePath);

// Within a batch: its writes are for the file as `shown`. When the batch
// first reads the file and finds another text, endBatch saves nothing and
// answers kChangedMeanwhile; so it does when the file is replaced between
// that read and the save, whether expected or not. Decisions made on one
// text are never written onto another.
void expectText(const FileText& shown);

// 0 when the batch's changes are on disk, or when it changed nothing; else
// kRefusedWrite, kChangedMeanwhile or the errno of the step that failed
// (ENOSPC, EACCES, EIO, EISDIR...), and the file is as it was before the batch.
int endBatch();
// Ends the batch and drops its writes: nothing is saved.
void abandonBatch();

// A copy between sections: the value of fromKeys[j] in `fromSection`
// written under toKeys[j] in `toSection`, as writeString(toSection,
// toKeys[j], readString(fromSection, fromKeys[j])) would, one pair after the
// other. Names in code page 932.
struct ValueCopy {
    QByteArray fromSection;
    QList<QByteArray> fromKeys;
    QByteArray toSection;
    QList<QByteArray> toKeys;
};
// A pair of a list of copies.
struct CopyPlace {
    qsizetype copy = 0;
    qsizetype pair = 0;
};

// Within a batch, from `first` on: the copies in turn, in one look at the
// file, so that a renumbering of many sections costs what its lines do.
// Made line by line, without decoding, while that gives the same bytes (see
// working_copy.h). The answer is the first pair not done (`first` outside a
// batch, {copies.size(), 0} when all are): the caller copies that one key by
// key and goes on from the next.
CopyPlace copyValues(const QString& filePath, const QList<ValueCopy>& copies, CopyPlace first);

// readString of `key` in each of `sections`, in one look at the file.
QList<QByteArray> readInSections(const QString& filePath, const QList<QByteArray>& sections,
                                 QByteArrayView key, int bufferSize = kReadBufferSize);

// Removes the temporary files that writers of `filePath` left beside it when
// they were killed before their rename: those older than this call whose
// writer is gone. For the start of the program.
void removeLeftTemporaries(const QString& filePath);

}  // namespace palquin::profile
