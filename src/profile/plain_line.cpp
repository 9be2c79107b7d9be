#include "profile/plain_line.h"

#include "profile/cp932.h"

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

}  // namespace

bool readsBackAsStored(QByteArrayView value)
{
    const qsizetype n = value.size();
    if (n > 254)
        return false;
    if (n == 0)
        return true;
    const auto* p = reinterpret_cast<const uchar*>(value.data());
    bool lastIsSingle = true;
    for (qsizetype at = 0; at < n;) {
        // Runs of ASCII bytes, none of them NUL: each is its own character.
        // Most values (IDs, sealed Passes) are nothing else.
        const qsizetype run = asciiRun(p + at, n - at);
        if (run > 0) {
            at += run;
            lastIsSingle = true;
            if (at == n)
                break;
        }
        const uchar b = p[at];
        if (b == 0)
            return false;
        if (isLead(b)) {
            if (at + 1 >= n || !pairRoundTrips(b, p[at + 1]))
                return false;
            at += 2;
            lastIsSingle = false;
        } else {
            ++at;
            lastIsSingle = true;
        }
    }
    const uchar first = p[0];
    const uchar last = p[n - 1];
    if (isBlankByte(first) || (lastIsSingle && isBlankByte(last)))
        return false;
    const bool quoted = n >= 2 && first == last && lastIsSingle && (first == '"' || first == '\'');
    return !quoted;
}

}  // namespace palquin::profile
