#include "data/ini.h"

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/profile/ini_text.h"

#include <QDir>

namespace palquin::ini {

namespace {
QString dataFilePath() { return IniFolder() + QStringLiteral("date.ini"); }

// The reader trims blanks at both ends of a value and takes off one pair of
// matching outer quotes, so " a", "a " and "'a'" would come back changed. Such
// a value goes to the file inside a pair of quotes of its own, which every
// reader of the format (the Windows one too) takes off again.
QString keptWhole(const QString& value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool quoted = value.size() >= 2 && first == last &&
                        (first == QLatin1Char('"') || first == QLatin1Char('\''));
    if (platform::profile::isBlank(first) || platform::profile::isBlank(last) || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}
}  // namespace

QString IniFolder()
{
    QString folder = QDir::toNativeSeparators(platform::current().executableFolder());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString ReadIni(const QString& section, const QString& key)
{
    const QByteArray value = platform::profile::readString(
        dataFilePath(), platform::cp932::encode(section), platform::cp932::encode(key),
        platform::profile::kReadBufferSize);
    return platform::cp932::decode(value);
}

int WriteIni(const QString& section, const QString& key, const QString& value)
{
    return platform::profile::writeString(dataFilePath(), platform::cp932::encode(section),
                                          platform::cp932::encode(key),
                                          platform::cp932::encode(keptWhole(value)))
               ? 1
               : 0;
}

}  // namespace palquin::ini
