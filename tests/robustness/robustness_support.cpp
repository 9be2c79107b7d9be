/*
 * Judges a write to a profile file from its bytes before and after, and reads a strictly formed
 * file into a map. lostOutside works in two passes: it looks up the unwritable stretches of the
 * old bytes in the new ones, in order, then compares the keys a lookup finds in the new document
 * with the old. Both passes rely on keyLines, which ties a line to its folded section and key.
 * strictKeys uses none of this: it splits the text itself and gives up at the first deviation.
 */
#include "robustness/robustness_support.h"

#include "profile/cp932.h"
#include "profile/document.h"
#include "profile/ini_text.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace palquin::testing {

namespace P = profile;

namespace {

struct KeyLine {
    QString section;  // folded
    QString key;  // folded
    bool indexed;  // the line a read or a write of the key finds
};

// Section and key of every non-blank line that is no header, by line index.
std::vector<std::optional<KeyLine>> keyLines(const P::Document& doc)
{
    std::vector<std::optional<KeyLine>> out(size_t(doc.lineCount()));
    QString section;
    for (int i = 0; i < doc.lineCount(); ++i) {
        const QString text = doc.lineText(i);
        const QStringView trimmed = P::trimBlanks(text);
        if (const auto name = P::headerName(trimmed)) {
            section = P::foldName(*name);
            continue;
        }
        const QString key = P::foldName(P::splitEntry(trimmed).key);
        const int s = doc.findSection(section);
        out[size_t(i)] = KeyLine{section, key, s >= 0 && doc.findKey(s, key) == i};
    }
    return out;
}

QString shown(const QByteArray& bytes)
{
    // Cuts by bytes, so the last double-byte character may be split; the result serves messages
    // only.
    const QByteArray head = bytes.left(60);
    QString out = profile::cp932::decode(head);
    out.replace('\r', "\\r").replace('\n', "\\n").replace(QChar(0), "\\0");
    return bytes.size() > head.size() ? out + QStringLiteral("…") : out;
}

}  // namespace

QString lostOutside(const QByteArray& before, const QByteArray& after, const MayWrite& mayWrite)
{
    const P::Document old(before);
    const std::vector<std::optional<KeyLine>> oldKeys = keyLines(old);
    QSet<qsizetype> writableLineStarts;
    for (int i = 0; i < old.lineCount(); ++i) {
        const auto& k = oldKeys[size_t(i)];
        if (k && k->indexed && mayWrite(k->section, k->key))
            writableLineStarts.insert(old.line(i).begin);
    }

    // Every physical line with its line break, found as the reader finds
    // them; a write replaces one of them or puts new ones between them.
    const P::FileEncoding encoding = old.encoding();
    const qsizetype begin = P::textBegin(before, encoding);
    const qsizetype end = P::textEnd(before, encoding);
    // Starts with whatever precedes the text, and the bytes behind its end follow after the loop,
    // so these must survive too.
    std::vector<std::pair<qsizetype, qsizetype>> pieces = {{0, begin}};
    for (qsizetype at = begin; at < end;) {
        const qsizetype lineEnd = P::findLineEnd(before, at, encoding);
        const qsizetype next = lineEnd + P::lineBreakLength(before, lineEnd, encoding);
        // Matched by byte offset, so document line indexes need not agree with the physical lines
        // counted here.
        if (!writableLineStarts.contains(at))
            pieces.emplace_back(at, next);
        at = next;
    }
    pieces.emplace_back(end, before.size());

    qsizetype from = 0;
    for (const auto& [at, next] : pieces) {
        if (next == at)
            continue;
        const QByteArray piece = before.mid(at, next - at);
        const qsizetype found = after.indexOf(piece, from);
        if (found < 0)
            return QStringLiteral("lost at byte %1: \"%2\"").arg(at).arg(shown(piece));
        // Searching on behind the match enforces the order and makes two identical lines need two
        // occurrences: 6 bytes found at 10 continue at 16.
        from = found + piece.size();
    }

    const P::Document now(after);
    const std::vector<std::optional<KeyLine>> newKeys = keyLines(now);
    for (int i = 0; i < now.lineCount(); ++i) {
        const auto& k = newKeys[size_t(i)];
        // A line that no lookup finds cannot change what a key reads as.
        if (!k || !k->indexed || mayWrite(k->section, k->key))
            continue;
        const int s = old.findSection(k->section);
        const int line = s < 0 ? -1 : old.findKey(s, k->key);
        // Line indexes may have shifted, so the texts are compared; a negative line means the key
        // is new.
        if (line < 0 || old.lineText(line) != now.lineText(i))
            return QStringLiteral("[%1] %2 written: \"%3\"")
                .arg(k->section, k->key, shown(after.mid(now.line(i).begin, 60)));
    }
    return QString();
}

std::optional<Keys> strictKeys(const QByteArray& bytes, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
        return fail(QStringLiteral("no CR LF at the end"));
    Keys keys;
    QSet<QString> sections;
    QString section;
    // Tells "no header yet" from a header with an empty name, "[]".
    bool inSection = false;
    const QStringList lines = profile::cp932::decode(bytes).split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so split leaves an empty last element, skipped here; an empty file
    // yields an empty map.
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.contains('\r') || line.contains('\n'))
            return fail(QStringLiteral("a bare line break in line %1").arg(n + 1));
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2);
            inSection = true;
            if (sections.contains(section))
                return fail(QStringLiteral("[%1] twice").arg(section));
            sections.insert(section);
            continue;
        }
        // The first "=" divides, so "a=b=c" is key "a" with value "b=c"; a blank line gives -1 and
        // is refused.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || !inSection)
            return fail(QStringLiteral("line %1 is no key: %2").arg(n + 1).arg(line.left(60)));
        if (!keys.emplace(std::pair(section, line.left(eq)), line.mid(eq + 1)).second)
            return fail(QStringLiteral("[%1] %2 twice").arg(section, line.left(eq)));
    }
    return keys;
}

}  // namespace palquin::testing
