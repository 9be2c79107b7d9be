#include "profile/cp932.h"

#include "profile/cp932_table.h"

#include <algorithm>
#include <iterator>

namespace palquin::profile::cp932 {

namespace {

// JIS X 0208 characters that Microsoft's table gives another code point
// than the Unicode Consortium's JIS0208.TXT (and JIS X 0208:1997's EM DASH),
// which Linux input methods and most Unicode text use: each stored at the
// code Windows has for that character. Sorted by the first column.
struct Alias {
    char16_t unicode;
    quint16 bytes;
};
constexpr Alias kAliases[] = {
    {0x00A2, 0x8191},  // CENT SIGN; Windows: U+FFE0
    {0x00A3, 0x8192},  // POUND SIGN; U+FFE1
    {0x00AC, 0x81CA},  // NOT SIGN; U+FFE2
    {0x2014, 0x815C},  // EM DASH; U+2015
    {0x2016, 0x8161},  // DOUBLE VERTICAL LINE; U+2225
    {0x2212, 0x817C},  // MINUS SIGN; U+FF0D
    {0x301C, 0x8160},  // WAVE DASH; U+FF5E
};

constexpr quint16 kDefault = '?';

quint16 bytesOf(char16_t u)
{
    const quint16 bytes = table::kPages[table::kPageOf[u >> 8]][u & 0xFF];
    if (bytes != kDefault || u == kDefault)
        return bytes;
    const auto alias = std::lower_bound(std::begin(kAliases), std::end(kAliases), u,
                                        [](const Alias& a, char16_t v) { return a.unicode < v; });
    return alias != std::end(kAliases) && alias->unicode == u ? alias->bytes : kDefault;
}

}  // namespace

QByteArray encode(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text) {
        const quint16 bytes = bytesOf(c.unicode());
        if (bytes >= 0x100)
            *to++ = char(bytes >> 8);
        *to++ = char(bytes & 0xFF);
    }
    out.truncate(to - out.constData());
    return out;
}

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            // The ASCII bytes stand for themselves: most of every list's names.
            *to++ = QChar(b);
            ++i;
            continue;
        }
        const int slot = table::kLeadSlot[b];
        if (slot >= 0 && i + 1 < n && bytes[i + 1] != '\0') {
            *to++ = QChar(table::kDouble[slot * 256 + uchar(bytes[i + 1])]);
            i += 2;
        } else {
            *to++ = QChar(table::kSingle[b]);
            i += 1;
        }
    }
    out.truncate(to - out.constData());
    return out;
}

bool isLeadByte(uchar byte) { return table::kLeadSlot[byte] >= 0; }

bool isStorable(char16_t unit) { return unit == kDefault || bytesOf(unit) != kDefault; }

}  // namespace palquin::profile::cp932
