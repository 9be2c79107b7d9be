// The label that wraps at blanks only.

#include "about/wraplabel.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using palquin::about::WrapLabel;

namespace {

TEST(WrapLabel, BreaksAtBlanksOnly)
{
    QFont face;
    face.setPixelSize(16);
    const qreal em = 16;
    const struct {
        const char* text;
        qreal width;  // in ems
        QStringList lines;
    } cases[] = {
        {"aa bb cc", 100, {"aa bb cc"}},
        // The word that does not fit moves down; its blank is dropped.
        {"aa bb cc", 2.5, {"aa", "bb", "cc"}},
        // A word wider than the line stays whole.
        {"abcdefghij k", 1, {"abcdefghij", "k"}},
        // Japanese text is one word until a blank.
        {"名前 管理管理管理管理管理", 4, {"名前", "管理管理管理管理管理"}},
        // Each blank is half an em at least, so padding blanks push on.
        {"ab          cd", 5, {"ab", "cd"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WrapLabel label(QString::fromUtf8(c.text));
        label.setFont(face);
        label.resize(int(c.width * em), 100);
        EXPECT_EQ(label.lines(), c.lines);
    }
}

}  // namespace
