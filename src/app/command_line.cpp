/*
 * Decides from the raw arguments whether the program ends at once or goes on to open its window.
 * answerCommandLine parses a copy of argv, turns away what the parser does not know or cannot
 * place, then answers help, version and the desktop set-up in that order. Refusals go through
 * usageError to stderr, answers go to stdout, and a set-up's status comes from installDesktop or
 * uninstallDesktop. An empty result means a normal start.
 */
#include "app/command_line.h"

#include "about/version.h"
#include "app/console_text.h"
#include "app/desktop_setup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

namespace palquin::app {

namespace {

// Differs from the 1 that a set-up step's refusal or failure gives, so a script can tell a
// mistyped command from a set-up that did not succeed.
constexpr int kUsageError = 2;

// Qt's own options, which the QApplication takes out of the arguments later:
// a session manager restarts a program with -session, and a user may pick
// -platform or -style. The value each takes, if any, is named.
struct ToolkitOption {
    const char* name;
    // Null for an option that stands alone, such as reverse.
    const char* value;
};
// The parser refuses an option it was not told of, so one of Qt's options missing from this table
// would end the program as a usage error before the QApplication sees it.
constexpr ToolkitOption kToolkitOptions[] = {
    {"session", "id"},         {"platform", "name"},     {"platformpluginpath", "path"},
    {"platformtheme", "name"}, {"plugin", "name"},       {"display", "name"},
    {"name", "name"},          {"geometry", "geometry"}, {"qwindowgeometry", "geometry"},
    {"qwindowtitle", "title"}, {"qwindowicon", "icon"},  {"style", "style"},
    {"stylesheet", "file"},    {"reverse", nullptr},     {"widgetcount", nullptr},
};

const char kHelpEnglish[] = R"(Usage: palquin [OPTION]
Keeps your login IDs and passwords and pastes them into login forms.
Without an option it opens its window; its data file date.ini lives
beside the program.

Options:
  -h, --help               show this help and end
  -v, --version            show the version and the licence and end
      --install-desktop    put Palquin's menu entry into this user's
                           applications folder (~/.local/share/applications),
                           which KDE Plasma needs before Palquin may paste,
                           and say what remains to be done
      --uninstall-desktop  remove what --install-desktop made; date.ini and
                           the program's folder are left as they are

The manual page palquin(1) tells the files and the environment it reads.)";

const char kHelpJapanese[] = R"(使い方: palquin [オプション]
ログインの ID と Pass を保管し、ログイン画面に貼り付けます。
オプションなしで起動するとウィンドウを開きます。データファイル date.ini は
プログラムの隣にあります。

オプション:
  -h, --help               この説明を表示して終了します
  -v, --version            バージョンとライセンスを表示して終了します
      --install-desktop    このユーザーのアプリケーションのフォルダー
                           （~/.local/share/applications）に Palquin の
                           メニュー用のファイルを置き、残っている作業を伝えます
                           （KDE Plasma では、これがないと貼り付けができません）
      --uninstall-desktop  --install-desktop が作ったものを取り除きます
                           （date.ini とプログラムのフォルダーはそのままです）

ファイルと環境変数については、マニュアルページ palquin(1) を見てください。)";

QString versionText()
{
    // Both values go into one arg() call, which fills the two places in a single pass: a percent
    // sign inside the first value is not taken for a place marker.
    return QStringLiteral(
               "Palquin %1\nCopyright (c) the Palquin developers\n"
               "%2 License: free to use, copy, change and pass on, without warranty; "
               "see the LICENSE file.")
        .arg(QLatin1String(about::kVersion), QLatin1String(about::kLicense));
}

int usageError(const QString& what)
{
    printLine(stderr, QStringLiteral("palquin: ") + what);
    printLine(stderr,
              inUserLanguage("Try 'palquin --help' for the options.",
                             "オプションは「palquin --help」で表示できます。"));
    return kUsageError;
}

// The argument as the user typed it, for an option the parser names bare.
QString asTyped(const QStringList& arguments, const QString& name)
{
    // For "--colour=red" the parser reports "colour". Here the dashes go, leaving "colour=red",
    // the part before "=" matches, and the whole "--colour=red" is returned. The first match wins;
    // without one the bare name has to do.
    for (const QString& argument : arguments) {
        QString bare = argument;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare.section(QLatin1Char('='), 0, 0) == name)
            return argument;
    }
    return name;
}

SetupPlace setupPlace()
{
    // applicationFilePath() needs an application object, so this may be called only while one
    // exists; answerCommandLine makes one just before.
    return {QCoreApplication::applicationFilePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char* argv[])
{
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    // The program's own name at index 0 stays in: parse() skips the first entry and would
    // otherwise swallow a real argument.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // As Qt's own options are written: -session, -platform.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption install(QStringLiteral("install-desktop"));
    const QCommandLineOption uninstall(QStringLiteral("uninstall-desktop"));
    parser.addOptions({help, version, install, uninstall});
    for (const ToolkitOption& toolkit : kToolkitOptions) {
        // A value name makes the option take a value; an empty one makes it a plain switch. So in
        // "-style fusion" the second word belongs to the option and is not refused below as a
        // stray argument.
        QCommandLineOption option(QString::fromLatin1(toolkit.name), QString(),
                                  toolkit.value ? QString::fromLatin1(toolkit.value) : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only records what it finds. Unlike process(), it neither prints nor exits, which
    // leaves the wording, the stream and the status to the code here.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The parse also fails with no unknown option, for instance when "-platform" comes last
        // without its value; the parser's own text then gives the reason.
        if (unknown.isEmpty())
            return usageError(parser.errorText());
        return usageError(inUserLanguage("unknown option %1", "%1 というオプションはありません")
                              .arg(asTyped(arguments, unknown.first())));
    }
    // Comes before help and version, so "palquin --help notes.txt" is refused with status 2 and no
    // help is shown. Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(inUserLanguage("takes no file or other argument: %1",
                                         "ファイルなどの引数は受け付けません：%1")
                              .arg(parser.positionalArguments().first()));
    }
    // Help wins over version, and both win over the set-up: with --help --install-desktop nothing
    // is installed.
    if (parser.isSet(help)) {
        printLine(stdout, inUserLanguage(kHelpEnglish, kHelpJapanese));
        return 0;
    }
    if (parser.isSet(version)) {
        printLine(stdout, versionText());
        return 0;
    }
    if (parser.isSet(install) && parser.isSet(uninstall)) {
        return usageError(
            inUserLanguage("--install-desktop and --uninstall-desktop exclude each other",
                           "--install-desktop と --uninstall-desktop は同時には使えません"));
    }
    if (parser.isSet(install) || parser.isSet(uninstall)) {
        // For the program's own path; a core application needs no display.
        QCoreApplication application(argc, argv);
        // The two options were found to exclude each other above, so without install it must be
        // uninstall.
        return parser.isSet(install) ? installDesktop(setupPlace())
                                     : uninstallDesktop(setupPlace());
    }
    return std::nullopt;  // Qt's own options only
}

}  // namespace palquin::app
