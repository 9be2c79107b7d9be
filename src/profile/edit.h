#pragma once
// Planning a write as the Windows writer makes it: one change to the file's
// bytes, everything around it kept as it is.

#include "profile/document.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace palquin::profile {

struct Edit {
    enum class Kind {
        ReplaceLine,  // an existing key's line gets a new text
        InsertLine,  // a new key after the section's last line
        Rewrite,  // anything else (a new section): the index is built anew
    };
    Kind kind = Kind::Rewrite;
    qsizetype at = 0;  // where the file's bytes change
    qsizetype removed = 0;  // how many bytes go from there
    QByteArray inserted;  // what comes in their place
    int line = -1;  // ReplaceLine: the key's line
    int section = -1;  // InsertLine: the section that gets the key
    QString foldedKey;  // InsertLine
};

// The change that stores `value` under `key` in `section`, or nothing when the
// key already holds that value. The value loses its leading blanks; the names
// are written as given less their leading blanks, an existing key keeps the
// spelling it has in the file.
std::optional<Edit> planWrite(const Document& document, QStringView section, QStringView key,
                              QStringView value);

// "key=value" in the file's encoding.
QByteArray entryLine(QByteArrayView key, QStringView value, FileEncoding encoding);

// Whether text appended at the end starts a line of its own. Blanks after the
// last line do not matter (a header is trimmed), but the last non-blank line
// must have its line break, found by whole characters: a lead byte takes a
// final LF into its character. So must a last line that a NUL made blank (as
// in a file whose end was padded with NULs): the reader skips what follows it.
bool lastLineIsEnded(const Document& document);

// Whether the reader takes `line` for an entry of the key. A key holding '='
// reads as a shorter key, and a line starting with '[' that gains a ']' is a
// header: the Windows writer writes them so, and so do we, but the index can
// then only be rebuilt from the bytes.
bool readsAsEntryOf(QByteArrayView line, FileEncoding encoding, const QString& foldedKey);

// The file's bytes after the edit.
QByteArray editedBytes(const Document& document, const Edit& edit);
// Brings the document in step with its file once the edit is on disk.
void applyEdit(Document& document, const Edit& edit);

}  // namespace palquin::profile
