#include "app/console_text.h"

#include <QByteArray>
#include <QtGlobal>

namespace palquin::app {

bool japaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.startsWith("ja");
    }
    return false;
}

QString inUserLanguage(const char* english, const char* japanese)
{
    return QString::fromUtf8(japaneseLocale() ? japanese : english);
}

void printLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Reports go to stdout, refusals to stderr: keep them in order on a terminal.
    std::fflush(stream);
}

}  // namespace palquin::app
