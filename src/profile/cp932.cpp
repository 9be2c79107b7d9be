#include "profile/cp932.h"

#include "profile/cp932_table.h"

namespace palquin::profile::cp932 {

QByteArray encode(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const quint16 bytes = table::kPages[table::kPageOf[u >> 8]][u & 0xFF];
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

}  // namespace palquin::profile::cp932
