#include "data/ini.h"

#include "profile/cp932.h"
#include "log/log.h"
#include "platform/platform.h"
#include "profile/profile.h"

#include <QDir>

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

QString folderWithSeparator(const QString& path)
{
    QString folder = QDir::toNativeSeparators(path);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

// The data file's path, built once for the program's folder: every read
// would otherwise build it again. Kept with the folder it was built for, so
// that a folder changed meanwhile (tests choose theirs) is seen at once. The
// same string on every call also lets the engine keep its encoding.
const QString& programDataFilePath()
{
    static QString folder, path;
    const QString now = platform::programFolder().path();
    if (path.isEmpty() || now != folder) {
        path = folderWithSeparator(now) + QStringLiteral("date.ini");
        folder = now;
    }
    return path;
}

const QString& dataFilePath()
{
    return openActions() > 0 ? actionFilePath() : programDataFilePath();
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
    const bool quoted = value.size() >= 2 && first == last
        && (first == QLatin1Char('"') || first == QLatin1Char('\''));
    if (profile::isBlank(first) || profile::isBlank(last) || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}
}  // namespace

QString IniFolder() { return folderWithSeparator(platform::programFolder().path()); }

QString ReadIni(const QString& section, const QString& key)
{
    const QByteArray value =
        profile::readString(dataFilePath(), profile::cp932::encode(section),
                            profile::cp932::encode(key), profile::kReadBufferSize);
    return profile::cp932::decode(value);
}

namespace {
// Whether `keys` are the first names of `kept`: a list the names layout
// keeps, or the first part of it (a shorter genre), shares its strings.
bool leadsList(const QStringList& keys, const QStringList& kept)
{
    if (keys.size() > kept.size())
        return false;
    if (keys.constData() == kept.constData())
        return true;
    for (qsizetype j = 0; j < keys.size(); ++j) {
        if (keys[j].constData() != kept[j].constData() && keys[j] != kept[j])
            return false;
    }
    return true;
}

// The names of a list encoded, kept for the last two lists: the windows
// ask for the genre names and a genre's entry names in turn, each time
// the same lists, or the first part of one.
QList<QByteArray> encodedNames(const QStringList& keys)
{
    struct Kept {
        QStringList keys;
        QList<QByteArray> names;
    };
    static Kept kept[2];
    for (Kept& k : kept) {
        if (!leadsList(keys, k.keys))
            continue;
        if (&k != &kept[0])
            std::swap(kept[0], kept[1]);
        return keys.size() == kept[0].names.size() ? kept[0].names
                                                   : kept[0].names.first(keys.size());
    }
    kept[1] = {keys, EncodeKeyNames(keys)};
    std::swap(kept[0], kept[1]);
    return kept[0].names;
}
}  // namespace

QStringList ReadIniList(const QString& section, const QStringList& keys)
{
    QList<bool> cut;
    return profile::readTexts(dataFilePath(), profile::cp932::encode(section), encodedNames(keys),
                              kReadLimitBytes, &cut);
}

namespace {
// One byte more than a read may give, and one for a double-byte character
// that begins there: what comes back beyond the limit tells of a cut.
constexpr int kCutProbeSize = profile::kReadBufferSize + 2;

QString cutToLimit(const QByteArray& value, bool* cut)
{
    *cut = value.size() > kReadLimitBytes;
    return profile::cp932::decode(*cut ? profile::cutToWholeCharacters(value, kReadLimitBytes)
                                       : value);
}
}  // namespace

QString ReadIni(const QString& section, const QString& key, bool* cut)
{
    return cutToLimit(profile::readString(dataFilePath(), profile::cp932::encode(section),
                                          profile::cp932::encode(key), kCutProbeSize),
                      cut);
}

QStringList ReadIniList(const QString& section, const QStringList& keys, QList<bool>* cut)
{
    return profile::readTexts(dataFilePath(), profile::cp932::encode(section), encodedNames(keys),
                              kReadLimitBytes, cut);
}

int WriteIni(const QString& section, const QString& key, const QString& value)
{
    return profile::writeString(dataFilePath(), profile::cp932::encode(section),
                                profile::cp932::encode(key),
                                profile::cp932::encode(keptWhole(value)))
        ? 1
        : 0;
}

QString AsStored(const QString& value)
{
    return profile::cp932::decode(profile::cp932::encode(value));
}

KeyNames EncodeKeyNames(const QStringList& keys)
{
    KeyNames names;
    names.reserve(keys.size());
    for (const QString& key : keys)
        names << profile::cp932::encode(key);
    return names;
}

KeyNames EncodeKeyName(const QString& key) { return {profile::cp932::encode(key)}; }

void CopyIni(const QString& fromSection, const KeyNames& fromKeys, const QString& toSection,
             const KeyNames& toKeys)
{
    CopyIni({IniCopy{profile::cp932::encode(fromSection), fromKeys,
                     profile::cp932::encode(toSection), toKeys}});
}

void CopyIni(const QList<IniCopy>& copies)
{
    const QString& path = dataFilePath();
    for (profile::CopyPlace at; at.copy < copies.size();) {
        at = profile::copyValues(path, copies, at);
        if (at.copy == copies.size())
            break;
        // Whole, not cut to what a read gives: a copy moves a value, it
        // does not restate what was shown of it.
        const IniCopy& copy = copies[at.copy];
        if (at.pair < copy.fromKeys.size()) {
            const QByteArray value = profile::readString(
                path, copy.fromSection, copy.fromKeys[at.pair], std::numeric_limits<int>::max());
            profile::writeString(path, copy.toSection, copy.toKeys[at.pair],
                                 profile::cp932::encode(keptWhole(profile::cp932::decode(value))));
        }
        if (++at.pair >= copy.fromKeys.size()) {
            ++at.copy;
            at.pair = 0;
        }
    }
}

QStringList ReadIniEach(const KeyNames& sections, const QString& key, QList<bool>* cut)
{
    const QList<QByteArray> values = profile::readInSections(
        dataFilePath(), sections, profile::cp932::encode(key), kCutProbeSize);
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

FileVersion fileVersionNow() { return profile::currentText(dataFilePath()); }

Action::Action()
{
    if (openActions()++ > 0)
        return;
    outermost_ = true;
    actionFilePath() = programDataFilePath();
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
        return QStringLiteral(
            "ほかのプログラムが date.ini を変えたため、変更は保存されませんでした。\n"
            "今の date.ini の内容を表示します。もう一度操作してください。");
    QString why;
    switch (error) {
        case kValueRefused:
            why = QStringLiteral(
                "改行など、date.ini に書けない文字を含む値があります。その文字を取り除いてから、もう一度操作してください。");
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            why = QStringLiteral(
                "ディスクがいっぱいです。空きを作ってから、もう一度操作してください。");
            break;
        case EPERM:
            why = QStringLiteral(
                "date.ini に書き込む権限がありません。自分が書き込めるようにしてから（chmod u+w date.ini）、もう一度操作してください。");
            break;
        case EACCES:
        case EROFS:
            why = QStringLiteral(
                "date.ini のあるフォルダーに書き込めません。フォルダーを自分が書き込めるようにしてから、もう一度操作してください。");
            break;
        case ENOENT:  // a missing date.ini itself is made anew
            why = QStringLiteral(
                "date.ini はリンクで、その先のファイルがありません。リンクを直すか取り除いてから、もう一度操作してください。");
            break;
        case EISDIR:
        case EINVAL:
        case ENOTDIR:
        case ELOOP:
            why = QStringLiteral(
                "date.ini がファイルではありません。その名前のものを別の名前に変えてから、もう一度操作してください。");
            break;
        default:
            why = QStringLiteral(
                "ディスクがエラーを報告しました。ディスクを確かめてから、もう一度操作してください。");
            break;
    }
    return QStringLiteral("変更は保存されませんでした。\n") + why;
}

void RemoveLeftTemporaries() { profile::removeLeftTemporaries(programDataFilePath()); }

}  // namespace palquin::ini
