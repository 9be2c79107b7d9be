#pragma once
// The two encodings a data file can have, and how its bytes split into lines.
// Lines are found by whole characters, so a lead byte of code page 932 takes
// the CR or LF after it into its character, as the Windows reader does.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace palquin::profile {

struct LineSpan {
    qsizetype begin;  // first byte of the line
    qsizetype end;  // its CR or LF, or the end of the text
};

enum class FileEncoding {
    Cp932,  // no byte order mark
    Utf16Le,  // starts with FF FE; a UTF-8 mark is not one (its bytes are text)
};

FileEncoding detectEncoding(QByteArrayView bytes);
// Where the text starts (after the byte order mark) and ends (before a stray
// odd byte of UTF-16).
qsizetype textBegin(QByteArrayView bytes, FileEncoding encoding);
qsizetype textEnd(QByteArrayView bytes, FileEncoding encoding);

// From the start of a line, the position of its CR or LF, or textEnd.
qsizetype findLineEnd(QByteArrayView bytes, qsizetype from, FileEncoding encoding);
// Length of the line break at `at`: CR LF, CR or LF; 0 where there is none.
qsizetype lineBreakLength(QByteArrayView bytes, qsizetype at, FileEncoding encoding);
// Every line of the text in order, as findLineEnd and lineBreakLength find
// them one after the other; after a last line break, no empty line.
std::vector<LineSpan> splitLines(QByteArrayView bytes, FileEncoding encoding);
// The position `count` characters after `from`; every character decodes to
// exactly one UTF-16 unit, so this maps a position in decoded text to bytes.
qsizetype advanceCharacters(QByteArrayView bytes, qsizetype from, qsizetype count,
                            FileEncoding encoding);

QString decodeText(QByteArrayView bytes, FileEncoding encoding);
QByteArray encodeText(QStringView text, FileEncoding encoding);
QByteArray lineBreak(FileEncoding encoding);  // CR LF, as Windows writes it

}  // namespace palquin::profile
