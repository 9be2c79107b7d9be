#include "data/ini.h"

#include "profile/cp932.h"
#include "log/log.h"
#include "platform/platform.h"
#include "profile/profile.h"

#include <QDir>
#include <QHash>

#include <cerrno>
#include <limits>
#include <utility>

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
    if (profile::isBlank(first) || profile::isBlank(last) || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}
}  // namespace

QString IniFolder()
{
    QString folder = QDir::toNativeSeparators(platform::programFolder().path());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString ReadIni(const QString& section, const QString& key)
{
    const QByteArray value = profile::readString(
        dataFilePath(), profile::cp932::encode(section), profile::cp932::encode(key),
        profile::kReadBufferSize);
    return profile::cp932::decode(value);
}

QStringList ReadIniList(const QString& section, const QStringList& keys)
{
    QList<QByteArray> names;
    names.reserve(keys.size());
    for (const QString& key : keys)
        names << profile::cp932::encode(key);
    const QList<QByteArray> values = profile::readStrings(
        dataFilePath(), profile::cp932::encode(section), names, profile::kReadBufferSize);
    QStringList texts;
    texts.reserve(values.size());
    for (const QByteArray& value : values)
        texts << profile::cp932::decode(value);
    return texts;
}

namespace {
// One byte more than a read may give, and one for a double-byte character
// that begins there: what comes back beyond the limit tells of a cut.
constexpr int kCutProbeSize = profile::kReadBufferSize + 2;

QString cutToLimit(const QByteArray& value, bool* cut)
{
    *cut = value.size() > kReadLimitBytes;
    return profile::cp932::decode(
        *cut ? profile::cutToWholeCharacters(value, kReadLimitBytes) : value);
}
}  // namespace

QString ReadIni(const QString& section, const QString& key, bool* cut)
{
    return cutToLimit(profile::readString(dataFilePath(),
                                                    profile::cp932::encode(section),
                                                    profile::cp932::encode(key), kCutProbeSize),
                      cut);
}

QStringList ReadIniList(const QString& section, const QStringList& keys, QList<bool>* cut)
{
    QList<QByteArray> names;
    names.reserve(keys.size());
    for (const QString& key : keys)
        names << profile::cp932::encode(key);
    const QList<QByteArray> values = profile::readStrings(
        dataFilePath(), profile::cp932::encode(section), names, kCutProbeSize);
    QStringList texts;
    texts.reserve(values.size());
    cut->resize(values.size());
    for (qsizetype j = 0; j < values.size(); ++j) {
        bool wasCut = false;
        texts << cutToLimit(values[j], &wasCut);
        (*cut)[j] = wasCut;
    }
    return texts;
}

int WriteIni(const QString& section, const QString& key, const QString& value)
{
    return profile::writeString(dataFilePath(), profile::cp932::encode(section),
                                          profile::cp932::encode(key),
                                          profile::cp932::encode(keptWhole(value)))
               ? 1
               : 0;
}

namespace {
// Copies pass the same key names again and again, made once by the caller
// (a renumbering, an entry shift): each name is encoded once and found
// again by where its text lies, which costs a pointer's compare at the same
// place in the list, else a look-up. The text is held, so that its memory
// cannot hold another name meanwhile.
class EncodedNames {
public:
    const QList<QByteArray>& of(const QStringList& names)
    {
        // Read without detaching: the batch may hold the encoded list.
        if (texts_.size() != names.size()) {
            texts_.resize(names.size());
            encoded_.resize(names.size());
        }
        for (qsizetype j = 0; j < names.size(); ++j) {
            const QString& name = names[j];
            const QString& known = std::as_const(texts_)[j];
            if (name.size() == known.size() && name.constData() == known.constData())
                continue;
            texts_[j] = name;
            encoded_[j] = encoded(name);
        }
        return encoded_;
    }

private:
    struct Kept {
        QString text;
        QByteArray bytes;
    };
    static QByteArray encoded(const QString& name)
    {
        // Names made anew for each call would only fill it: it is emptied
        // when it grows past what the program's own names need.
        static QHash<const QChar*, Kept> seen;
        const auto it = seen.constFind(name.constData());
        if (it != seen.cend() && it->text.size() == name.size())
            return it->bytes;
        if (seen.size() >= kMostKept)
            seen.clear();
        QByteArray bytes = profile::cp932::encode(name);
        seen.insert(name.constData(), {name, bytes});
        return bytes;
    }
    // Three names for each entry index a count can hold, and some more.
    static constexpr qsizetype kMostKept = 4 * 32768;

    QStringList texts_;
    QList<QByteArray> encoded_;
};
}  // namespace

void CopyIni(const QString& fromSection, const QStringList& fromKeys, const QString& toSection,
             const QStringList& toKeys)
{
    static EncodedNames fromNames, toNames;
    const QList<QByteArray>& from = fromNames.of(fromKeys);
    const QList<QByteArray>& to = &toKeys == &fromKeys ? from : toNames.of(toKeys);
    const QByteArray fromName = profile::cp932::encode(fromSection);
    const QByteArray toName = profile::cp932::encode(toSection);
    for (qsizetype j = 0; j < from.size(); ++j) {
        j = profile::copyValues(dataFilePath(), fromName, toName, from, to, j);
        // Whole, not cut to what a read gives: a copy moves a value, it
        // does not restate what was shown of it.
        if (j < from.size())
            WriteIni(toSection, toKeys[j],
                     profile::cp932::decode(profile::readString(
                         dataFilePath(), fromName, from[j], std::numeric_limits<int>::max())));
    }
}

FileVersion fileVersionNow()
{
    return profile::currentText(dataFilePath());
}

Action::Action()
{
    if (openActions()++ > 0)
        return;
    outermost_ = true;
    actionFilePath() = IniFolder() + QStringLiteral("date.ini");
    profile::beginBatch(actionFilePath());
}

Action::Action(const FileVersion& shown) : Action()
{
    if (outermost_)
        profile::expectText(shown);
}

Action::~Action()
{
    if (finished_)
        return;
    qCCritical(logFile, "an action on the data file was not finished: its writes are dropped");
    Q_ASSERT_X(false, "ini::Action", "an action must be finished");
    --openActions();
    if (outermost_)
        profile::abandonBatch();
}

int Action::finish()
{
    if (finished_)
        return 0;
    finished_ = true;
    --openActions();
    return outermost_ ? profile::endBatch() : 0;
}

QString saveFailureMessage(int error)
{
    if (error == kChangedOutside)
        return QStringLiteral("ほかのプログラムが date.ini を変えたため、変更は保存されませんでした。\n"
                              "今の date.ini の内容を表示します。もう一度操作してください。");
    QString why;
    switch (error) {
    case kValueRefused:
        why = QStringLiteral("改行など、date.ini に書けない文字を含む値があります。");
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        why = QStringLiteral("ディスクがいっぱいです。");
        break;
    case EPERM:
        why = QStringLiteral("date.ini に書き込む権限がありません。");
        break;
    case EACCES:
    case EROFS:
        why = QStringLiteral("date.ini のあるフォルダーに書き込めません。");
        break;
    case ENOENT:  // a missing date.ini itself is made anew
        why = QStringLiteral("date.ini はリンクで、その先のファイルがありません。");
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
    profile::removeLeftTemporaries(IniFolder() + QStringLiteral("date.ini"));
}

}  // namespace palquin::ini
