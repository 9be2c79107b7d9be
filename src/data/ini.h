#pragma once
// The only road to the data file date.ini beside the program: one key per call.

#include "platform/profile.h"

#include <QString>

namespace palquin::ini {

// ReadIni gives back at most this many bytes of code page 932.
inline constexpr int kReadLimitBytes = platform::profile::kReadBufferSize - 1;

// The program's folder with a trailing separator.
QString IniFolder();

// The value of key in section, or "" when the file, section or key is missing.
// At most kReadLimitBytes come back, never half a character.
QString ReadIni(const QString& section, const QString& key);

// Stores value under key in section; nonzero when the write is done, 0 when
// it failed (the file then stays as it was).
int WriteIni(const QString& section, const QString& key, const QString& value);

}  // namespace palquin::ini
