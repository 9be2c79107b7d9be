#pragma once
// Microsoft's code page 932 as lookup arrays (generated into cp932_table.cpp).

#include <QtGlobal>

namespace palquin::profile::cp932::table {

constexpr int kLeadCount = 60;  // lead bytes 81-9F and E0-FC

// Slot of a lead byte in kDouble, or -1 for a byte that stands alone.
extern const qint8 kLeadSlot[256];
// A byte alone; a lead byte alone (at the end, or before NUL) is U+30FB.
extern const char16_t kSingle[256];
// Lead byte (by slot) and any second byte; invalid pairs are U+30FB.
extern const char16_t kDouble[kLeadCount * 256];
// Encoding, in pages of 256 code points: kPages[kPageOf[u >> 8]][u & 0xFF] is
// the single byte (below 0x100) or the lead and second byte of u; page 0 is
// all "?".
extern const quint8 kPageOf[256];
extern const quint16 kPages[][256];

}  // namespace palquin::profile::cp932::table
