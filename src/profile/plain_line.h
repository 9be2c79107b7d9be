#pragma once
// Lines "key=value" whose bytes are already what reading them gives, and
// what writing that value back would store: copies and lists take such
// lines as they are instead of decoding and encoding them, and must give
// the same bytes as the grammar of ini_text.h does.

#include <QByteArrayView>
#include <QString>

#include <array>

namespace palquin::profile {

// ASCII letters and digits only, as the program's own keys are.
inline bool isPlainKey(QByteArrayView key)
{
    // Called for every key of every copy: one table look-up a byte.
    static constexpr auto kPlain = [] {
        std::array<bool, 256> plain{};
        for (int c = '0'; c <= '9'; ++c)
            plain[size_t(c)] = true;
        for (int c = 'a'; c <= 'z'; ++c)
            plain[size_t(c)] = plain[size_t(c - 'a' + 'A')] = true;
        return plain;
    }();
    if (key.isEmpty())
        return false;
    for (const char c : key) {
        if (!kPlain[uchar(c)])
            return false;
    }
    return true;
}

// Whether two names of ASCII bytes are the same name: ASCII letters match
// without case.
inline bool sameAsciiName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "key=value" with the key exactly as given, nothing around it.
inline bool isEntryOf(QByteArrayView line, QByteArrayView key)
{
    // Keys are a few bytes: compared here, not through a library call.
    const qsizetype k = key.size();
    if (line.size() <= k || line[k] != '=')
        return false;
    for (qsizetype i = 0; i < k; ++i) {
        if (line[i] != key[i])
            return false;
    }
    return true;
}

// A value of code page 932 text that the reader gives back as it is stored
// and that the writer then stores as it was: no blanks at its ends, no outer
// quotes, no NUL, at most 254 bytes, and every character maps back to the
// same bytes. The caller holds the profile's lock (a table inside is filled
// as characters are met).
bool readsBackAsStored(QByteArrayView value);
// readsBackAsStored, and when it does, *text becomes the value decoded, in
// the same walk: a list's names are read so.
bool decodeIfStored(QByteArrayView value, QString* text);

}  // namespace palquin::profile
