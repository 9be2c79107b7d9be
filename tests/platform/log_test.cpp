// The log is silent unless the rules turn it on; then a failure names what
// failed and why, never the value involved.

#include "log/log.h"
#include "profile/profile.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace palquin;

namespace {

QStringList g_lines;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
}

}  // namespace

TEST(Log, SilentUntilTurnedOnThenNamesTheFileAndTheReasonButNoValue)
{
    for (const QLoggingCategory* category : {&logFile(), &logKeyring(), &logWindow()}) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            EXPECT_FALSE(category->isEnabled(type)) << category->categoryName() << " " << type;
    }

    const QString file = QStringLiteral("/nonexistent-palquin-folder/date.ini");
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    EXPECT_FALSE(profile::writeString(file, "S", "k", "secret-value"));
    const QStringList silent = g_lines;
    QLoggingCategory::setFilterRules(QStringLiteral("palquin.*=true"));
    EXPECT_FALSE(profile::writeString(file, "S", "k", "secret-value"));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    EXPECT_TRUE(silent.isEmpty()) << silent.join('\n').toStdString();
    ASSERT_EQ(g_lines.size(), 1) << g_lines.join('\n').toStdString();
    const QString line = g_lines[0];
    EXPECT_TRUE(line.startsWith(QStringLiteral("palquin.file: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(file)) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("secret-value"))) << line.toStdString();
}
