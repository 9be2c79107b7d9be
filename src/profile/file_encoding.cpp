#include "profile/file_encoding.h"

#include "profile/cp932.h"

#include <QtEndian>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace palquin::profile {

namespace {

char16_t unitAt(QByteArrayView bytes, qsizetype at)
{
    return char16_t(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
}

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// cp932::isLeadByte, here where it runs for the bytes of every line split.
bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of the character at `at` (never past textEnd).
qsizetype characterLength(QByteArrayView bytes, qsizetype at, FileEncoding encoding)
{
    if (encoding == FileEncoding::Utf16Le)
        return 2;
    // As cp932::decode: a lead byte takes any second byte but NUL.
    return cp932::isLeadByte(uchar(bytes[at])) && at + 1 < bytes.size() && bytes[at + 1] != '\0'
        ? 2
        : 1;
}

char16_t breakCandidate(QByteArrayView bytes, qsizetype at, FileEncoding encoding)
{
    return encoding == FileEncoding::Utf16Le ? unitAt(bytes, at) : char16_t(uchar(bytes[at]));
}

}  // namespace

FileEncoding detectEncoding(QByteArrayView bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE
        ? FileEncoding::Utf16Le
        : FileEncoding::Cp932;
}

qsizetype textBegin(QByteArrayView, FileEncoding encoding)
{
    return encoding == FileEncoding::Utf16Le ? 2 : 0;
}

qsizetype textEnd(QByteArrayView bytes, FileEncoding encoding)
{
    return encoding == FileEncoding::Utf16Le ? bytes.size() & ~qsizetype(1) : bytes.size();
}

qsizetype findLineEnd(QByteArrayView bytes, qsizetype from, FileEncoding encoding)
{
    const qsizetype end = textEnd(bytes, encoding);
    qsizetype at = from;
    if (encoding == FileEncoding::Cp932) {
        // Every line of a file is walked so when it is parsed: the same walk
        // as below, with the code page's test in line, and a block of ASCII
        // bytes (most of a file: keys, IDs, sealed Passes) taken at once, as
        // no character but a single byte starts in it.
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        while (at < end) {
#if defined(__SSE2__)
            if (end - at >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                const unsigned high = unsigned(_mm_movemask_epi8(block));
                const unsigned breaks = unsigned(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')))));
                // The breaks before the first byte above 7F.
                const unsigned ascii = high ? (high & (0u - high)) - 1 : 0xFFFF;
                if (breaks & ascii)
                    return at + __builtin_ctz(breaks & ascii);
                if (!high) {
                    at += 16;
                    continue;
                }
                at += __builtin_ctz(high);
            }
#endif
            const uchar b = p[at];
            if (b < 0x80) {
                if (b == '\r' || b == '\n')
                    return at;
                ++at;
            } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && at + 1 < end
                       && p[at + 1] != 0) {
                at += 2;
            } else {
                ++at;
            }
        }
        return at;
    }
    while (at < end && !isBreak(breakCandidate(bytes, at, encoding)))
        at += characterLength(bytes, at, encoding);
    return at;
}

qsizetype lineBreakLength(QByteArrayView bytes, qsizetype at, FileEncoding encoding)
{
    const qsizetype end = textEnd(bytes, encoding);
    const qsizetype unit = encoding == FileEncoding::Utf16Le ? 2 : 1;
    if (at >= end)
        return 0;
    const char16_t c = breakCandidate(bytes, at, encoding);
    if (c == u'\n')
        return unit;
    if (c != u'\r')
        return 0;
    return at + unit < end && breakCandidate(bytes, at + unit, encoding) == u'\n' ? 2 * unit : unit;
}

std::vector<LineSpan> splitLines(QByteArrayView bytes, FileEncoding encoding)
{
    std::vector<LineSpan> lines;
    const qsizetype end = textEnd(bytes, encoding);
    qsizetype at = textBegin(bytes, encoding);
    if (encoding != FileEncoding::Cp932) {
        while (at < end) {
            const qsizetype lineEnd = findLineEnd(bytes, at, encoding);
            lines.push_back({at, lineEnd});
            at = lineEnd + lineBreakLength(bytes, lineEnd, encoding);
        }
        return lines;
    }
    // The walk of findLineEnd over the whole text at once, a block of bytes
    // at a time: every line of a file is split so when it is read, and most
    // blocks hold several short lines. A CR or LF ends a line unless a lead
    // byte takes it as its second byte: only where the byte before it could
    // be one is that looked into.
    // Room for lines of 64 bytes, about what the program writes: a file of
    // longer lines is split without growing the list.
    lines.reserve(size_t(end - at) / 64 + 1);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype begin = at;  // of the line being walked, a character's start
    // The line ends at the break at `found`, a character of its own.
    const auto breakAt = [&](qsizetype found) {
        lines.push_back({begin, found});
        begin = found + (p[found] == '\r' && found + 1 < end && p[found + 1] == '\n' ? 2 : 1);
    };
    // Whether the byte before a CR or LF at `found` is a lead byte that
    // takes it. From the line's start, where a character starts, the bytes
    // of lead-byte values pair up; the byte before them ends a character.
    const auto taken = [&](qsizetype found) {
        qsizetype run = 0;
        while (found - run - 1 >= begin && isLeadByte(p[found - run - 1]))
            ++run;
        return run % 2 == 1;
    };
#if defined(__SSE2__)
    const auto breaksAt = [p](qsizetype from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        return quint64(
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))))));
    };
    for (; end - at >= 64; at += 64) {
        quint64 breaks = breaksAt(at) | breaksAt(at + 16) << 16 | breaksAt(at + 32) << 32
            | breaksAt(at + 48) << 48;
        for (; breaks; breaks &= breaks - 1) {
            const qsizetype found = at + __builtin_ctzll(breaks);
            if (found < begin)
                continue;  // the LF of a CR LF taken already
            if (found > begin && isLeadByte(p[found - 1]) && taken(found))
                continue;
            breakAt(found);
        }
    }
    // The bytes left are walked from the line's start: the last block may
    // have ended inside a character.
    at = begin;
#endif
    while (at < end) {
        const uchar b = p[at];
        if (b == '\r' || b == '\n') {
            breakAt(at);
            at = begin;
        } else if (isLeadByte(b) && at + 1 < end && p[at + 1] != 0) {
            at += 2;
        } else {
            ++at;
        }
    }
    if (begin < end)
        lines.push_back({begin, end});
    return lines;
}

qsizetype advanceCharacters(QByteArrayView bytes, qsizetype from, qsizetype count,
                            FileEncoding encoding)
{
    if (encoding == FileEncoding::Utf16Le)
        return from + 2 * count;
    qsizetype at = from;
    for (qsizetype i = 0; i < count; ++i)
        at += characterLength(bytes, at, encoding);
    return at;
}

QString decodeText(QByteArrayView bytes, FileEncoding encoding)
{
    if (encoding == FileEncoding::Cp932)
        return cp932::decode(bytes);
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.data(), text.size(), text.data());
    return text;
}

QByteArray encodeText(QStringView text, FileEncoding encoding)
{
    if (encoding == FileEncoding::Cp932)
        return cp932::encode(text);
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.data(), text.size(), bytes.data());
    return bytes;
}

QByteArray lineBreak(FileEncoding encoding) { return encodeText(u"\r\n", encoding); }

}  // namespace palquin::profile
