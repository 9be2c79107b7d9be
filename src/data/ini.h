#pragma once
// The only road to the data file date.ini beside the program: one key per call.

#include <QString>

namespace palquin::ini {

// The program's folder with a trailing separator.
QString IniFolder();

// The value of key in section, or "" when the file, section or key is missing.
// At most 254 bytes of code page 932 come back, never half a character.
QString ReadIni(const QString& section, const QString& key);

// Stores value under key in section; nonzero when the write is done, 0 when
// it failed (the file then stays as it was).
int WriteIni(const QString& section, const QString& key, const QString& value);

}  // namespace palquin::ini
