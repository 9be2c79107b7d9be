#pragma once
// The program's log, for bug reports: a line for each failure that the
// program otherwise handles quietly. Silent unless turned on by the standard
// QT_LOGGING_RULES, e.g. QT_LOGGING_RULES="palquin.*=true"; it goes to stderr.
//
// One line for each failure, logged where it is met; what is normal (a first
// start: no date.ini yet, no key in the keyring yet) logs at debug level and
// says so.
//
// No Pass, key or ID ever goes into a line: name the file, the call and the
// system's reason (errno's text, the X error, the keyring's words), never a
// value read or written.

#include <QLoggingCategory>

namespace palquin {

// QtFatalMsg as the least level: no message of any level shows by default.
inline const QLoggingCategory& logFile()
{
    static const QLoggingCategory category("palquin.file", QtFatalMsg);
    return category;
}

inline const QLoggingCategory& logKeyring()
{
    static const QLoggingCategory category("palquin.keyring", QtFatalMsg);
    return category;
}

inline const QLoggingCategory& logWindow()
{
    static const QLoggingCategory category("palquin.window", QtFatalMsg);
    return category;
}

}  // namespace palquin
