#pragma once
// What the robustness tests share: telling whether a write kept every byte
// outside the keys it may touch, and reading a clean data file key by key.

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace palquin::testing {

// Whether an operation may write `key` of `section`; both come folded (ASCII
// letters in lower case), as the reader compares them.
using MayWrite = std::function<bool(const QString& section, const QString& key)>;

// Checks `after` against `before` as the profile reader sees lines, sections
// and keys: every line of `before` but those of keys the operation may write
// (blank lines, comments, junk, duplicate sections and keys included) is
// still in `after`, byte for byte and in order; and every key of `after` it
// may not write reads as it did. Empty when so; else the first difference.
QString lostOutside(const QByteArray& before, const QByteArray& after, const MayWrite& mayWrite);

// The keys of a file written only by the program: every line "[name]" or
// "key=value" with CR LF, no key twice, none before the first section.
// Nothing (and the reason in *why) for any other file: a torn or mixed file.
using Keys = std::map<std::pair<QString, QString>, QString>;
std::optional<Keys> strictKeys(const QByteArray& bytes, QString* why);

}  // namespace palquin::testing
