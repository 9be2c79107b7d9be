#pragma once
// What the program prints on a terminal: English, or Japanese where the
// user's locale for messages is Japanese.

#include <QString>

#include <cstdio>

namespace palquin::app {

// Whether the locale that decides messages (LC_ALL, else LC_MESSAGES, else
// LANG: the first one set) is a Japanese one.
bool japaneseLocale();

// The text in the user's language.
QString inUserLanguage(const char* english, const char* japanese);

// Writes the text as UTF-8, with a line break after it.
void printLine(std::FILE* stream, const QString& text);

}  // namespace palquin::app
