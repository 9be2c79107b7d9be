#include "data/ini.h"

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/profile/ini_text.h"

#include <QDir>

#include <cerrno>

namespace palquin::ini {

namespace {
int& openActions()
{
    static int depth = 0;
    return depth;
}

// Fixed for an open action at its start: every call then has it at hand.
QString& actionFilePath()
{
    static QString path;
    return path;
}

QString dataFilePath()
{
    if (openActions() > 0)
        return actionFilePath();
    return IniFolder() + QStringLiteral("date.ini");
}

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

void CopyIni(const QString& fromSection, const QStringList& fromKeys, const QString& toSection,
             const QStringList& toKeys)
{
    const auto encoded = [](const QStringList& keys) {
        QList<QByteArray> out;
        out.reserve(keys.size());
        for (const QString& key : keys)
            out.push_back(platform::cp932::encode(key));
        return out;
    };
    const QList<QByteArray> from = encoded(fromKeys);
    const QList<QByteArray> to = encoded(toKeys);
    const QByteArray fromName = platform::cp932::encode(fromSection);
    const QByteArray toName = platform::cp932::encode(toSection);
    for (qsizetype j = 0; j < from.size(); ++j) {
        j = platform::profile::copyValues(dataFilePath(), fromName, toName, from, to, j);
        if (j < from.size())
            WriteIni(toSection, toKeys[j], ReadIni(fromSection, fromKeys[j]));
    }
}

Action::Action()
{
    if (openActions()++ > 0)
        return;
    outermost_ = true;
    actionFilePath() = IniFolder() + QStringLiteral("date.ini");
    platform::profile::beginBatch(actionFilePath());
}

Action::~Action() { finish(); }

int Action::finish()
{
    if (finished_)
        return 0;
    finished_ = true;
    --openActions();
    return outermost_ ? platform::profile::endBatch() : 0;
}

QString saveFailureMessage(int error)
{
    QString why;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        why = QStringLiteral("ディスクがいっぱいです。");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = QStringLiteral("データファイルに書き込む権限がありません。");
        break;
    case EISDIR:
    case EINVAL:
    case ENOTDIR:
    case ELOOP:
        why = QStringLiteral("date.ini がファイルではありません。");
        break;
    default:
        why = QStringLiteral("ディスクがエラーを報告しました。");
        break;
    }
    return QStringLiteral("変更は保存されませんでした。\n") + why;
}

void RemoveLeftTemporaries()
{
    platform::profile::removeLeftTemporaries(IniFolder() + QStringLiteral("date.ini"));
}

}  // namespace palquin::ini
