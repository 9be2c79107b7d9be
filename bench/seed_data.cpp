// seed_data FILE GENRES ENTRIES [JIDOU]: writes a data file as the program
// keeps it, GENRES genres of ENTRIES entries each, every Pass sealed with the
// key of the session's keyring (made there when it has none), so that a start
// of the program reads a real key and real sealed text.

#include "seed_names.h"

#include "data/pass.h"
#include "profile/cp932.h"
#include "platform/platform.h"
#include "platform/secret/keystore.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: seed_data FILE GENRES ENTRIES [JIDOU]\n");
        return 2;
    }
    const int genres = args.at(2).toInt();
    const int entries = args.at(3).toInt();
    const QString jidou = args.value(4, QStringLiteral("0"));

    // The Passes are sealed with the keyring's key; nothing else is asked for.
    const auto keys = palquin::platform::createKeychainKeyStore();
    palquin::platform::Services services;
    services.keyStore = keys.get();
    palquin::platform::setCurrent(&services);
    palquin::pass::StartKeyRead();
    // A tool, not the program: it may wait for the keyring's answers.
    auto wait = [](const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    wait([] { return !palquin::pass::KeyPending(); });

    QStringList lines = {QStringLiteral("[settei]"), QStringLiteral("jidou=") + jidou,
                         QStringLiteral("user=%1").arg(genres)};
    for (int g = 1; g <= genres; ++g)
        lines << QStringLiteral("user%1=%2").arg(g).arg(palquin::bench::genreName(g));
    lines << QStringLiteral("syoki=0") << QStringLiteral("left=1500") << QStringLiteral("top=1500")
          << QStringLiteral("Width=4500") << QStringLiteral("Height=6000")
          << QStringLiteral("temae=0");
    for (int g = 1; g <= genres; ++g) {
        lines << QStringLiteral("[date%1]").arg(g) << QStringLiteral("kazu=%1").arg(entries - 1);
        for (int i = 0; i < entries; ++i) {
            const QString pass = QStringLiteral("Pw%1-%2#secret").arg(g).arg(i);
            const palquin::pass::Entry entry{palquin::bench::entryName(g, i),
                                             QStringLiteral("user%2.%1@example.org").arg(i).arg(g)};
            std::optional<palquin::pass::Protected> done;
            palquin::pass::ProtectPass(pass, entry,
                                       [&done](const palquin::pass::Protected& p) { done = p; });
            wait([&done] { return done.has_value(); });
            const auto& sealed = done->stored;
            if (!sealed) {
                std::fprintf(stderr, "seed_data: %s\n",
                             qPrintable(palquin::pass::problemMessage(done->problem)));
                return 1;
            }
            lines << QStringLiteral("date%1=").arg(i) + entry.name
                  << QStringLiteral("date%1U=").arg(i) + entry.id
                  << QStringLiteral("date%1P=%2").arg(i).arg(*sealed);
        }
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write(palquin::profile::cp932::encode(lines.join(QStringLiteral("\r\n"))
                                               + QStringLiteral("\r\n")));
    palquin::platform::setCurrent(nullptr);
    return file.flush() ? 0 : 1;
}
