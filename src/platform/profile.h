#pragma once
// Reading and writing single keys of an initialization file, byte for byte as
// the Windows profile functions GetPrivateProfileStringA and
// WritePrivateProfileStringA do with text in code page 932, so that files
// written by either side read the same on the other. Names and values are
// code page 932 bytes (see cp932.h); a file with a UTF-16LE byte order mark is
// read and written as UTF-16LE.
//
// Where this differs from those functions, it is on the side of the data:
// every write replaces the file atomically and keeps its mode, and names or
// values that would break the file into other keys are refused.
//
// The code, in src/platform/profile/:
//   ini_text        the grammar of a line: blanks, headers, entries, quotes
//   file_encoding   code page 932 or UTF-16LE; splitting bytes into lines
//   document        a parsed file: its bytes and an index of sections and keys
//   lookup          reading one value, cut to the buffer
//   edit            planning a write as one change to the bytes
//   file_stamp      telling versions of a file apart with one stat()
//   document_cache  parsed files kept while unchanged on disk
//   write_target    where a write lands (links), and whether it may
//   replace_file    the atomic replace, and cleaning up after a killed writer
//   durability      syncing replaced files to disk once per batch
//   cp932, cp932_table   the code page (the table is generated)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace palquin::platform::profile {

// The buffer the program reads every value with: 254 bytes and the NUL.
inline constexpr int kReadBufferSize = 255;

// What GetPrivateProfileStringA with the default "" puts in a buffer of
// bufferSize bytes, up to its NUL: at most bufferSize - 1 bytes, and never
// half a double-byte character. "" for a missing file, section or key, a line
// without '=', a directory or a dangling link. Section and key match without
// ASCII case and without their blanks at both ends; the first section and the
// first key of a name win. Keys before the first section are in section "".
QByteArray readString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                      int bufferSize = kReadBufferSize);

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

// Syncs the files replaced since the last call, and their folders, to disk.
// It runs by itself once control is back in the event loop and at exit.
void flushPendingWrites();

}  // namespace palquin::platform::profile
