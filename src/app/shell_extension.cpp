#include "app/shell_extension.h"

#include "app/console_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace palquin::app {

namespace {

// gnome-extensions asks the running shell, or writes the setting itself
// when none runs; either is quick, and a shell that does not answer must
// not hold the set-up up.
constexpr int kEnableBoundMs = 5000;
// A larger `program` file was not written here.
constexpr qint64 kProgramReadLimit = 4096;
// Far more than the extension's largest file.
constexpr qint64 kFileReadLimit = 1 << 20;

const QStringList& uuids()
{
    static const QStringList all = QString::fromLatin1(PALQUIN_SHELL_UUIDS).split(QLatin1Char(','));
    return all;
}

QString installedFolder(const SetupPlace& place, const QString& uuid)
{
    return QFileInfo(place.program).absolutePath() + QLatin1Char('/')
        + QLatin1String(PALQUIN_SHELL_EXTENSIONS_DIR) + QLatin1Char('/') + uuid;
}

QString userFolder(const SetupPlace& place, const QString& uuid)
{
    return place.dataHome + QStringLiteral("/gnome-shell/extensions/") + uuid;
}

QByteArray programFile(const SetupPlace& place) { return place.program.toUtf8() + '\n'; }

QByteArray readLimited(const QString& path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

// A folder is this copy's when it is a real folder (not a link the user made
// to an install) whose `program` names this program.
bool isOurs(const SetupPlace& place, const QString& folder)
{
    const QFileInfo info(folder);
    return !info.isSymLink() && info.isDir()
        && readLimited(folder + QStringLiteral("/program"), kProgramReadLimit)
        == programFile(place);
}

// The files of a build, as the install lays them out; the install's own
// `program` names another place, or is missing from an archive.
QStringList buildFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("program"));
    return files;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

// Runs one of GNOME's tools, bounded; what it printed, or nullopt when it
// is not there or failed.
std::optional<QByteArray> runTool(const QString& name, const QStringList& arguments)
{
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, arguments);
    // On the command line, before any window: a wait here holds up nothing.
    // A process still running at the bound is killed as `process` goes.
    if (!process.waitForFinished(kEnableBoundMs))
        return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool gnomeExtensions(const QString& verb, const QString& uuid)
{
    return runTool(QStringLiteral("gnome-extensions"), {verb, uuid}).has_value();
}

// The shell's own settings, through gsettings.
std::optional<QByteArray> shellSetting(const QStringList& arguments)
{
    return runTool(QStringLiteral("gsettings"), arguments);
}

// Puts `uuids` into the shell's list of enabled extensions, and out of its
// list of disabled ones, which wins over it. Asked through
// gnome-extensions, a running shell refuses an extension copied in since
// its login; the setting is what it reads at the next, and a running shell
// follows it for those it has loaded.
bool enableInSetting(const QStringList& uuids)
{
    const QString schema = QStringLiteral("org.gnome.shell");
    for (const QString& key :
         {QStringLiteral("enabled-extensions"), QStringLiteral("disabled-extensions")}) {
        const std::optional<QByteArray> now = shellSetting({QStringLiteral("get"), schema, key});
        if (!now)
            return false;
        // A list of strings as GVariant text: ['a', 'b'], or @as [].
        QStringList names;
        static const QRegularExpression quoted(QStringLiteral("'([^'\\\\]*)'"));
        for (auto it = quoted.globalMatch(QString::fromUtf8(*now)); it.hasNext();)
            names << it.next().captured(1);
        const QStringList before = names;
        for (const QString& uuid : uuids) {
            names.removeAll(uuid);
            if (key == QLatin1String("enabled-extensions"))
                names << uuid;
        }
        if (names == before)
            continue;
        QStringList items;
        for (const QString& name : names)
            items << QLatin1Char('\'') + name + QLatin1Char('\'');
        const QString list = items.isEmpty()
            ? QStringLiteral("@as []")
            : QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        if (!shellSetting({QStringLiteral("set"), schema, key, list}))
            return false;
    }
    return true;
}

QString enableCommands()
{
    QStringList commands;
    for (const QString& uuid : uuids())
        commands << QStringLiteral("gnome-extensions enable ") + uuid;
    return commands.join(QStringLiteral("; "));
}

}  // namespace

StepOutcome installShellExtension(const SetupPlace& place)
{
    QStringList made, unchanged;
    for (const QString& uuid : uuids()) {
        const QString from = installedFolder(place, uuid);
        const QStringList files = buildFiles(from);
        if (!QFileInfo(from).isDir() || files.isEmpty())
            continue;
        const QString to = userFolder(place, uuid);
        const QFileInfo there(to);
        if ((there.exists() || there.isSymLink()) && !isOurs(place, to)) {
            return {
                StepOutcome::Refused,
                inUserLanguage(
                    "GNOME Shell extension: %1 is there already and was not made for this copy "
                    "of Palquin (a link made by hand, or another copy's): it is left as it is. "
                    "To set up this copy, remove it and run palquin --install-desktop again.",
                    "GNOME Shell 拡張機能：%1 は既にありますが、この Palquin のために作ったもの（手で作ったリンクか、別のフォルダーの Palquin のもの）ではないため、そのままにしました。この Palquin を登録するには、それを消してから、もう一度 palquin --install-desktop を実行してください。")
                    .arg(to),
                {}};
        }
        const bool inPlace =
            isOurs(place, to) && std::all_of(files.begin(), files.end(), [&](const QString& file) {
                return readLimited(to + QLatin1Char('/') + file, kFileReadLimit)
                    == readLimited(from + QLatin1Char('/') + file, kFileReadLimit);
            });
        if (inPlace) {
            unchanged << uuid;
            continue;
        }
        QString error;
        if (!QDir().mkpath(to)) {
            error = inUserLanguage("the folder could not be made", "フォルダーを作れません");
        } else {
            for (const QString& file : files) {
                if (!writeFile(to + QLatin1Char('/') + file,
                               readLimited(from + QLatin1Char('/') + file, kFileReadLimit), &error))
                    break;
            }
            // Last: until it names this program, the folder is not taken for ours.
            if (error.isEmpty())
                writeFile(to + QStringLiteral("/program"), programFile(place), &error);
        }
        if (!error.isEmpty()) {
            return {StepOutcome::Failed,
                    inUserLanguage("GNOME Shell extension: %1 could not be written: %2",
                                   "GNOME Shell 拡張機能：%1 を書き込めませんでした：%2")
                        .arg(to, error),
                    {}};
        }
        made << uuid;
    }
    const QString folder = place.dataHome + QStringLiteral("/gnome-shell/extensions");
    if (made.isEmpty() && !unchanged.isEmpty()) {
        return {
            StepOutcome::Unchanged,
            inUserLanguage("GNOME Shell extension: %1 in %2 is in place already; nothing "
                           "changed.",
                           "GNOME Shell 拡張機能：%2 の %1 は既にあります（何も変えていません）。")
                .arg(unchanged.join(QStringLiteral(", ")), folder),
            {}};
    }
    if (made.isEmpty()) {
        return {
            StepOutcome::Unchanged,
            inUserLanguage(
                "GNOME Shell extension: none is installed beside this program "
                "(it pastes on GNOME only from an install).",
                "GNOME Shell 拡張機能：このプログラムの横にはありません（GNOME での貼り付けは、インストールしたものだけができます）。"),
            {}};
    }
    bool enabled = enableInSetting(made);
    if (!enabled) {
        enabled = true;
        for (const QString& uuid : made)
            enabled = gnomeExtensions(QStringLiteral("enable"), uuid) && enabled;
    }
    return {
        StepOutcome::Done,
        inUserLanguage("GNOME Shell extension: copied %1 into %2 for %3%4.",
                       "GNOME Shell 拡張機能：%1 を %2 にコピーしました（%3 用）%4。")
            .arg(made.join(QStringLiteral(", ")), folder, place.program,
                 enabled ? inUserLanguage(", and enabled them", "。有効にしました") : QString()),
        enabled ? inUserLanguage(
            "On GNOME, log out and log in again once: GNOME Shell loads "
            "the extension only at login.",
            "GNOME では、一度ログアウトしてログインし直してください。GNOME Shell は拡張機能をログインのときにだけ読み込みます。")
                : inUserLanguage(
                      "On GNOME, log out and log in again once, then run: %1",
                      "GNOME では、一度ログアウトしてログインし直してから、次を実行してください：%1")
                      .arg(enableCommands())};
}

StepOutcome uninstallShellExtension(const SetupPlace& place)
{
    QStringList removed;
    for (const QString& uuid : uuids()) {
        const QString folder = userFolder(place, uuid);
        const QFileInfo info(folder);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!isOurs(place, folder)) {
            return {
                StepOutcome::Refused,
                inUserLanguage(
                    "GNOME Shell extension: %1 was not made for this copy of Palquin: it is "
                    "left as it is.",
                    "GNOME Shell 拡張機能：%1 はこの Palquin のために作ったものではないため、そのままにしました。")
                    .arg(folder),
                {}};
        }
        gnomeExtensions(QStringLiteral("disable"), uuid);
        if (!QDir(folder).removeRecursively()) {
            return {StepOutcome::Failed,
                    inUserLanguage("GNOME Shell extension: %1 could not be removed.",
                                   "GNOME Shell 拡張機能：%1 を取り除けませんでした。")
                        .arg(folder),
                    {}};
        }
        removed << folder;
    }
    if (removed.isEmpty()) {
        return {
            StepOutcome::Unchanged,
            inUserLanguage(
                "GNOME Shell extension: there is none of this copy's; nothing to "
                "remove.",
                "GNOME Shell 拡張機能：この Palquin のものはありません（取り除くものはありません）。"),
            {}};
    }
    return {StepOutcome::Done,
            inUserLanguage("GNOME Shell extension: removed %1.",
                           "GNOME Shell 拡張機能：%1 を取り除きました。")
                .arg(removed.join(QStringLiteral(", "))),
            {}};
}

}  // namespace palquin::app
