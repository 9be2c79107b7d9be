#include "data/ini.h"

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/profile.h"

#include <QDir>

namespace palquin::ini {

namespace {
// GetPrivateProfileStringA's buffer in the original: 254 bytes and the NUL.
constexpr int kReadBufferSize = 255;

QString dataFilePath() { return IniFolder() + QStringLiteral("date.ini"); }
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
        kReadBufferSize);
    return platform::cp932::decode(value);
}

int WriteIni(const QString& section, const QString& key, const QString& value)
{
    return platform::profile::writeString(dataFilePath(), platform::cp932::encode(section),
                                          platform::cp932::encode(key),
                                          platform::cp932::encode(value))
               ? 1
               : 0;
}

}  // namespace palquin::ini
