#include "profile/plain_line.h"

#include "profile/cp932.h"
#include "profile/cp932_table.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace palquin::profile {

namespace {

// Whether the double-byte character decodes to one that encodes back to it.
// Callers hold the profile's lock (profile.cpp), which guards the table.
bool pairRoundTrips(uchar lead, uchar trail)
{
    // 0 unknown, 1 yes, 2 no; filled as pairs are met.
    static std::array<unsigned char, 65536> known{};
    unsigned char& state = known[size_t(lead) << 8 | trail];
    if (state == 0) {
        const char pair[2] = {char(lead), char(trail)};
        const QByteArrayView bytes(pair, 2);
        state = cp932::encode(cp932::decode(bytes)) == bytes ? 1 : 2;
    }
    return state == 1;
}

// How many bytes from p on are ASCII other than NUL, looked at a block at a
// time: every value copied is scanned so.
qsizetype asciiRun(const uchar* p, qsizetype n)
{
    qsizetype at = 0;
#if defined(__SSE2__)
    // Bytes 01-7F are the ones above zero as signed bytes.
    const __m128i zero = _mm_setzero_si128();
    const auto ascii = [&](qsizetype from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        return unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(block, zero)));
    };
    for (; at + 32 <= n; at += 32) {
        if ((ascii(at) & ascii(at + 16)) != 0xFFFF)
            break;
    }
    for (; at + 16 <= n; at += 16) {
        if (const unsigned stop = ~ascii(at) & 0xFFFF)
            return at + __builtin_ctz(stop);
    }
    if (at < n && n >= 16) {
        // The last bytes, in the block that ends with them.
        const unsigned stop = (~ascii(n - 16) & 0xFFFF) >> (at - (n - 16));
        return stop ? at + __builtin_ctz(stop) : n;
    }
#endif
    for (; at < n; ++at) {
        if (p[at] == 0 || p[at] >= 0x80)
            break;
    }
    return at;
}

bool isBlankByte(uchar b) { return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0x1A; }

// cp932::isLeadByte, here where it runs for every byte of every line copied.
bool isLead(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The walk of readsBackAsStored over the n bytes at p, each character also
// written to `to` as decoded when there is one: how many characters the
// value has, or -1 when it does not read back as stored.
qsizetype walkStored(const uchar* p, qsizetype n, char16_t* to)
{
    if (n > 254)
        return -1;
    if (n == 0)
        return 0;
    char16_t* const start = to;
    bool lastIsSingle = true;
    for (qsizetype at = 0; at < n;) {
        // Runs of ASCII bytes, none of them NUL: each is its own character.
        // Most values (IDs, sealed Passes) are nothing else.
        const qsizetype run = asciiRun(p + at, n - at);
        if (run > 0) {
            if (to) {
                qsizetype i = 0;
#if defined(__SSE2__)
                // A block at a time while the block lies within the value:
                // what it writes past the run, `to` has room for, and the
                // characters after the run write over it.
                const __m128i zero = _mm_setzero_si128();
                for (; i < run && at + i + 16 <= n; i += 16) {
                    const __m128i block =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + i));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                                     _mm_unpacklo_epi8(block, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8),
                                     _mm_unpackhi_epi8(block, zero));
                }
#endif
                for (; i < run; ++i)
                    to[i] = p[at + i];
                to += run;
            }
            at += run;
            lastIsSingle = true;
            if (at == n)
                break;
        }
        if (p[at] == 0)
            return -1;
        // The characters above 7F from here on, up to the next ASCII byte.
        do {
            const uchar b = p[at];
            if (isLead(b)) {
                if (at + 1 >= n || !pairRoundTrips(b, p[at + 1]))
                    return -1;
                if (to)
                    *to++ = cp932::table::kDouble[cp932::table::kLeadSlot[b] * 256 + p[at + 1]];
                at += 2;
                lastIsSingle = false;
            } else {
                if (to)
                    *to++ = cp932::table::kSingle[b];
                ++at;
                lastIsSingle = true;
            }
        } while (at < n && p[at] >= 0x80);
    }
    const uchar first = p[0];
    const uchar last = p[n - 1];
    if (isBlankByte(first) || (lastIsSingle && isBlankByte(last)))
        return -1;
    const bool quoted = n >= 2 && first == last && lastIsSingle && (first == '"' || first == '\'');
    return quoted ? -1 : to - start;
}

}  // namespace

bool readsBackAsStored(QByteArrayView value)
{
    return walkStored(reinterpret_cast<const uchar*>(value.data()), value.size(), nullptr) >= 0;
}

bool decodeIfStored(QByteArrayView value, QString* text)
{
    if (value.isEmpty()) {
        *text = cp932::decode(value);
        return true;
    }
    // Decoded here first, so that the text is made once at its length.
    char16_t decoded[254];
    const qsizetype length =
        walkStored(reinterpret_cast<const uchar*>(value.data()), value.size(), decoded);
    if (length < 0)
        return false;
    *text = QString(reinterpret_cast<const QChar*>(decoded), length);
    return true;
}

}  // namespace palquin::profile
