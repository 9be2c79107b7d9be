// The read buffer's limit at its edges: whole characters within
// bufferSize - 1 bytes of code page 932, whatever the file's encoding.

#include "profile/profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace palquin::profile::test {
namespace {

const QByteArray kA = "\x82\xA0";  // U+3042, two bytes
const QByteArray kKana = "\xB1";  // half-width katakana: one byte, no lead byte

QByteArray times(const QByteArray& unit, int n) { return unit.repeated(n); }

TEST(ReadLimit, CutsToWholeCharactersWithinTheBuffer)
{
    const struct {
        const char* what;
        QByteArray stored;
        int bufferSize;
        QByteArray expected;
    } cases[] = {
        {"300 ASCII", times("a", 300), 255, times("a", 254)},
        {"exactly 254", times("a", 254), 255, times("a", 254)},
        {"200 double-byte", times(kA, 200), 255, times(kA, 127)},
        {"cut inside a character", "x" + times(kA, 200), 255, "x" + times(kA, 126)},
        {"katakana are single bytes", times(kKana, 300), 255, times(kKana, 254)},
        {"single bytes beside a cut", times(kA, 126) + "\xA0\xFD" + kA, 255,
         times(kA, 126) + "\xA0\xFD"},
        {"quotes go before the cut", '"' + times("q", 254) + '"', 255, times("q", 254)},
        {"buffer of 3", kA + kA, 3, kA},
        {"buffer of 2", kA, 2, ""},
        {"buffer of 1", "a", 1, ""},
        {"buffer of 0", "a", 0, ""},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const QString file = folder.path("date.ini");
        writeBytes(file, "[S]\r\nk=" + c.stored + "\r\n");
        EXPECT_EQ(shown(readString(file, "S", "k", c.bufferSize)), shown(c.expected)) << c.what;
    }
}

// A UTF-16 file counts its value in code page 932 bytes, as the program reads it.
TEST(ReadLimit, CountsCodePageBytesInAUtf16File)
{
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    QString text = QStringLiteral("[S]\r\nk=") + QString(200, QChar(0x3042))
        + QStringLiteral("\r\ne=\u00E9\U0001F600\r\n");
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    writeBytes(file, bytes);
    EXPECT_EQ(readString(file, "S", "k"), times(kA, 127));
    EXPECT_EQ(readString(file, "s", "E"), "???");  // not in the code page
}

}  // namespace
}  // namespace palquin::profile::test
