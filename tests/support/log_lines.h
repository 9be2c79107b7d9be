#pragma once
// The program's log as a test reads it: every line of the palquin
// categories while a LogLines lives, with its level.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace palquin::testing {

class LogLines {
public:
    enum Rules { TurnedOn, AsConfigured };

    // TurnedOn: every level of every palquin category, as for a bug report.
    explicit LogLines(Rules rules = TurnedOn)
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogLines::collect);
        if (rules == TurnedOn)
            QLoggingCategory::setFilterRules(QStringLiteral("palquin.*=true"));
    }
    ~LogLines()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    struct Line {
        QString category;
        QtMsgType type;
        QString message;
    };
    QList<Line> lines;

    // The lines of a category at a level, as "category: message".
    QStringList of(const char* category, QtMsgType type) const
    {
        QStringList found;
        for (const Line& line : lines) {
            if (line.category == QLatin1String(category) && line.type == type)
                found << line.category + QStringLiteral(": ") + line.message;
        }
        return found;
    }
    QStringList all() const
    {
        QStringList texts;
        for (const Line& line : lines)
            texts << line.category + QStringLiteral(": ") + line.message;
        return texts;
    }

private:
    static LogLines*& current()
    {
        static LogLines* instance = nullptr;
        return instance;
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QString category = QString::fromLatin1(context.category);
        if (current() && category.startsWith(QLatin1String("palquin.")))
            current()->lines.append({category, type, message});
    }

    QtMessageHandler previous_ = nullptr;
};

}  // namespace palquin::testing
