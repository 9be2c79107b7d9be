/*
 * Writes, recognises and removes the menu entry in the applications folder under the user's data
 * folder. Installing and uninstalling both build the wanted entry anew with menuEntryFor and
 * compare it with what is on disk; no other record is kept. The Exec line alone decides whether an
 * entry is this copy's, and the full content decides whether it needs writing again. An entry that
 * is not ours is refused both ways and left untouched.
 */
#include "app/menu_entry.h"

#include "app/console_text.h"
#include "app/menu_entry_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace palquin::app {

namespace {

// A larger file at the entry's place is not one this program wrote.
constexpr qint64 kEntryReadLimit = 64 * 1024;

QString entryPath(const SetupPlace& place)
{
    return place.dataHome + QStringLiteral("/applications/") + QLatin1String(kMenuEntryFileName);
}

// Every string value writes a backslash twice.
QString stringValue(QString text)
{
    // Runs after any other escaping of the value, since a reader of the entry undoes this layer
    // first.
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Exec names the program in double quotes, with `"`, `` ` ``, `$` and `\`
// escaped inside them and `%` written twice (it starts a field code): the
// install's entry is written by the same rules.
QString execValue(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    // Two layers add up. The path /opt/a$b becomes /opt/a\$b inside the quotes, and then
    // /opt/a\\$b in the file; a single backslash in a path ends up as four.
    return stringValue(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

QByteArray execLine(const QByteArray& entry)
{
    // Gives the first such line with its key, or nothing if there is none. A TryExec line does not
    // match, as the key must open the line.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line;
    }
    return {};
}

// Nullopt means the file could not be opened, which is kept apart from an empty file. A file over
// the limit comes back cut short.
std::optional<QByteArray> readEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kEntryReadLimit);
}

// The entry at `path` is this copy's when it is a plain file whose Exec
// starts this program: a link the user made, or another copy's entry, is
// never taken for ours.
bool isOurs(const QString& path, const QByteArray& wanted)
{
    // isFile() follows links, so the link has to be ruled out by its own test.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const std::optional<QByteArray> entry = readEntry(path);
    // The rest of the entry may differ, for instance in its icon, and it still counts as ours;
    // that lets an install bring an outdated entry up to date. Once the program has moved to
    // another folder, its old entry no longer matches.
    return entry && execLine(*entry) == execLine(wanted);
}

QString restartAdvice()
{
    return inUserLanguage(
        "Start Palquin from your desktop's menu (close a running one first): on KDE Plasma it "
        "pastes into other programs only when started after its menu entry is there.",
        "デスクトップのメニューから Palquin を起動してください（動いている Palquin は先に閉じます）。"
        "KDE Plasma では、メニュー用のファイルができてから起動した Palquin だけが、ほかのプログラムに貼り付けられます。");
}

}  // namespace

std::optional<QByteArray> menuEntryFor(const QString& program)
{
    // A raw line break would end the Exec value in the middle of the path and start a new line of
    // the entry.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))
        || program.contains(QLatin1Char('\t')))
        return std::nullopt;
    // Without the install's icon beside it (a build), the icon theme's name.
    const QString icon =
        QFileInfo(program).absolutePath() + QLatin1Char('/') + QLatin1String(kInstalledIcon);
    QString entry = QString::fromUtf8(kMenuEntryTemplate);
    entry.replace(QStringLiteral("@PALQUIN_DESKTOP_EXEC@"), execValue(program));
    // The icon is a plain string, not a command, so it gets no quotes and no doubled percent sign.
    // The choice depends on the disk at this moment: if the icon file appears later, the wanted
    // entry changes while its Exec line stays the same.
    entry.replace(QStringLiteral("@PALQUIN_DESKTOP_ICON@"),
                  QFileInfo(icon).isFile() ? stringValue(icon) : QStringLiteral("palquin"));
    return entry.toUtf8();
}

StepOutcome installMenuEntry(const SetupPlace& place)
{
    const QString path = entryPath(place);
    const std::optional<QByteArray> wanted = menuEntryFor(place.program);
    // Checked before anything on disk is touched.
    if (!wanted) {
        return {StepOutcome::Failed,
                inUserLanguage(
                    "Menu entry: no menu entry can name a program whose path holds "
                    "a line break or a tab: %1",
                    "メニュー用のファイルには、改行やタブを含むパスのプログラムを書けません：%1")
                    .arg(place.program),
                {}};
    }
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; isSymLink() catches that
    // case, so a dangling link is refused too and not replaced.
    if (info.exists() || info.isSymLink()) {
        if (!isOurs(path, *wanted)) {
            return {
                StepOutcome::Refused,
                inUserLanguage(
                    "Menu entry: %1 is there already and was not written for this copy of "
                    "Palquin (a link made by hand, or another copy's entry): it is left as it "
                    "is. To set up this copy, remove it and run palquin --install-desktop again.",
                    "メニュー用のファイル %1 は既にありますが、この Palquin のために書いたものではない（手で作ったリンクか、別のフォルダーの Palquin のもの）ため、そのままにしました。この Palquin を登録するには、そのファイルを消してから、もう一度 palquin --install-desktop を実行してください。")
                    .arg(path),
                {}};
        }
        // Byte for byte this time. An entry of ours that differs anywhere falls through and is
        // written anew.
        if (readEntry(path) == wanted) {
            return {StepOutcome::Unchanged,
                    inUserLanguage("Menu entry: %1 is in place already; nothing changed.",
                                   "メニュー用のファイル %1 は既にあります（何も変えていません）。")
                        .arg(path),
                    {}};
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Makes missing parent folders as well, and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        return {StepOutcome::Failed,
                inUserLanguage("Menu entry: the folder %1 could not be made.",
                               "メニュー用のフォルダー %1 を作れませんでした。")
                    .arg(folder),
                {}};
    }
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failure on
    // the way leaves an earlier entry whole. The tests run in order, and the first to fail
    // supplies the error text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*wanted) != wanted->size()
        || !file.commit()) {
        return {StepOutcome::Failed,
                inUserLanguage("Menu entry: %1 could not be written: %2",
                               "メニュー用のファイル %1 を書き込めませんでした：%2")
                    .arg(path, file.errorString()),
                {}};
    }
    // The one outcome here that leaves the user something to do; report() lists it under what
    // remains.
    return {StepOutcome::Done,
            inUserLanguage("Menu entry: wrote %1, which starts %2.",
                           "メニュー用のファイル %1 を書きました。%2 を起動します。")
                .arg(path, place.program),
            restartAdvice()};
}

StepOutcome uninstallMenuEntry(const SetupPlace& place)
{
    const QString path = entryPath(place);
    const QFileInfo info(path);
    // As in the install, a dangling link counts as something being there, and is then refused
    // below.
    if (!info.exists() && !info.isSymLink()) {
        return {StepOutcome::Unchanged,
                inUserLanguage("Menu entry: there is none at %1; nothing to remove.",
                               "メニュー用のファイル %1 はありません（取り除くものはありません）。")
                    .arg(path),
                {}};
    }
    const std::optional<QByteArray> wanted = menuEntryFor(place.program);
    // With no wanted entry the program's path cannot be written in one, so whatever lies here did
    // not come from this copy.
    if (!wanted || !isOurs(path, *wanted)) {
        return {
            StepOutcome::Refused,
            inUserLanguage(
                "Menu entry: %1 was not written for this copy of Palquin: it is "
                "left as it is.",
                "メニュー用のファイル %1 はこの Palquin のために書いたものではないため、そのままにしました。")
                .arg(path),
            {}};
    }
    // Only the file goes; the applications folder stays, even if the install made it.
    QFile file(path);
    if (!file.remove()) {
        return {StepOutcome::Failed,
                inUserLanguage("Menu entry: %1 could not be removed: %2",
                               "メニュー用のファイル %1 を取り除けませんでした：%2")
                    .arg(path, file.errorString()),
                {}};
    }
    return {StepOutcome::Done,
            inUserLanguage("Menu entry: removed %1.", "メニュー用のファイル %1 を取り除きました。")
                .arg(path),
            {}};
}

}  // namespace palquin::app
