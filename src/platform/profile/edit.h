#pragma once
// Planning a write as the Windows writer makes it: one change to the file's
// bytes, everything around it kept as it is.

#include "platform/profile/document.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace palquin::platform::profile {

struct Edit {
    enum class Kind {
        ReplaceLine,  // an existing key's line gets a new text
        InsertLine,   // a new key after the section's last line
        Rewrite,      // anything else (a new section): the index is built anew
    };
    Kind kind = Kind::Rewrite;
    qsizetype at = 0;       // where the file's bytes change
    qsizetype removed = 0;  // how many bytes go from there
    QByteArray inserted;    // what comes in their place
    int line = -1;          // ReplaceLine: the key's line
    int section = -1;       // InsertLine: the section that gets the key
    QString foldedKey;      // InsertLine
};

// The change that stores `value` under `key` in `section`, or nothing when the
// key already holds that value. The value loses its leading blanks; the names
// are written as given less their leading blanks, an existing key keeps the
// spelling it has in the file.
std::optional<Edit> planWrite(const Document& document, QStringView section, QStringView key,
                              QStringView value);

// The file's bytes after the edit.
QByteArray editedBytes(const Document& document, const Edit& edit);
// Brings the document in step with its file once the edit is on disk.
void applyEdit(Document& document, const Edit& edit);

}  // namespace palquin::platform::profile
