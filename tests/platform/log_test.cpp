// The log is silent unless the rules turn it on; then a failure names what
// failed and why, never the value involved.

#include "log/log.h"
#include "profile/profile.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace palquin;
using palquin::testing::LogLines;

TEST(Log, SilentUntilTurnedOnThenNamesTheFileAndTheReasonButNoValue)
{
    for (const QLoggingCategory* category : {&logFile(), &logKeyring(), &logWindow()}) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            EXPECT_FALSE(category->isEnabled(type)) << category->categoryName() << " " << type;
    }

    // The folder does not exist, so the write fails with ENOENT, the reason looked for in the line
    // below.
    const QString file = QStringLiteral("/nonexistent-palquin-folder/date.ini");
    {
        // Collects lines without changing the rules. The block ends its life before the second
        // collector starts.
        const LogLines silent(LogLines::AsConfigured);
        EXPECT_FALSE(profile::writeString(file, "S", "k", "secret-value"));
        EXPECT_TRUE(silent.lines.isEmpty()) << silent.all().join('\n').toStdString();
    }
    // The same failing write as before, now with the log turned on, so only the rules differ.
    const LogLines log;
    EXPECT_FALSE(profile::writeString(file, "S", "k", "secret-value"));

    // Exactly one line per failure; the checks after it read that line for category, path and
    // system error, and for the absence of the value.
    ASSERT_EQ(log.lines.size(), 1) << log.all().join('\n').toStdString();
    const QString line = log.all()[0];
    EXPECT_TRUE(line.startsWith(QStringLiteral("palquin.file: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(file)) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("secret-value"))) << line.toStdString();
}
