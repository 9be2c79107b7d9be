#pragma once
// What must hold for any input, whatever bytes the data file or a stored Pass
// holds. The fuzzers (fuzz/fuzz_target.cpp) and the replay of the inputs they
// once broke (tests/fuzz_regressions) run the same checks, so a fixture fails
// there exactly as it failed under the fuzzer.
//
// Each check takes one input and answers "" when every property held, or what
// went wrong first. The inputs of the two profile checks are a starting file
// and, after a line "%%", one operation a line, its fields split at tabs:
//
//   <file bytes>\n%%\nw<TAB>section<TAB>key<TAB>value\nr<TAB>section<TAB>key\n...
//
//   r  section key [size]    read (profile_read: with this buffer size)
//   w  section key value     WriteIni, the value as code page 932 bytes
//   u  section key value     WriteIni, the value as UTF-16LE units, any of them
//   d                        delete the file
//   m                        make the file and its folder read-only, or writable again
//
// Names are code page 932 bytes. An input without "%%" is a file alone; the
// checks then probe the sections and keys they find in it.

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>

namespace palquin::fuzz {

using Check = std::string (*)(QByteArrayView input);

// The profile reader on any file: it never hands back more than bufferSize - 1
// bytes or half a character, and what it hands back at one size is what it
// hands back at any larger one, cut to whole characters.
std::string checkProfileRead(QByteArrayView input);

// Writes and reads on any starting file: a write that succeeds leaves every
// other key reading as before and its own key reading back what was written
// (its first 254 bytes, whole characters), the parsed file kept in step with
// the file on disk; a write that fails leaves the file byte for byte.
std::string checkProfileEdits(QByteArrayView input);

// Code page 932 both ways: the input as bytes to decode, and as UTF-16LE units
// to encode.
std::string checkCp932(QByteArrayView input);

// The opener of a stored Pass, with a key held from the fake keyring. The first
// byte chooses the form of the rest: see checks.cpp.
std::string checkPass(QByteArrayView input);

// The fuzzer palquin_fuzz_<name> runs the check; tests/fixtures/fuzz/<name>/
// holds the inputs it once broke on.
struct Target {
    const char* name;
    Check check;
};

inline constexpr Target kTargets[] = {
    {"profile_read", checkProfileRead},
    {"profile_edits", checkProfileEdits},
    {"cp932", checkCp932},
    {"pass", checkPass},
};

// For the seeds: the stored text of `pass` under the key checkPass holds.
QString protectWithFuzzKey(const QString& pass);

}  // namespace palquin::fuzz
