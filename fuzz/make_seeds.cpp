// Writes the fuzzers' starting inputs into <out>/<target>/, made from the
// recorded profile cases (tests/fixtures/ini-oracle/*.txt): each file a case
// puts in place, with the reads and writes that follow it, as the input format
// of checks.h; the code page bytes and units the cases convert; and stored
// Passes, sealed and plain.
//
//   palquin_fuzz_seeds <ini-oracle folder> <out folder>

#include "checks.h"

#include "data/pass.h"
#include "profile/cp932.h"
#include "support/case_escapes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <string_view>

namespace {

using palquin::fuzz::protectWithFuzzKey;

using palquin::testing::unescape;

// Names each file by the SHA-1 of its input, so equal inputs for one target share a file, and a
// second run over the same cases rewrites the same files instead of adding new ones.
class Seeds {
public:
    explicit Seeds(const QString& out) : out_(out) {}

    void add(const char* target, const QByteArray& input)
    {
        const QString folder = out_ + QLatin1Char('/') + QLatin1String(target);
        QDir().mkpath(folder);
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(input);
        ++count_;
    }
    int count() const { return count_; }

private:
    QString out_;
    int count_ = 0;
};

// One recorded case: each PUT starts an input, the commands after it are its
// operations.
void addCase(const QString& path, Seeds* seeds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray content;
    QByteArray reads;
    QByteArray edits;
    bool readOnly = false;
    // Ends the current input and adds it for both profile checks. It reads content by reference,
    // so it must run before a PUT replaces content, or the gathered operations would be joined to
    // the wrong file.
    const auto flush = [&] {
        seeds->add("profile_read", content + "\n%%\n" + reads);
        seeds->add("profile_edits", content + "\n%%\n" + edits);
        reads.clear();
        edits.clear();
    };
    for (const QByteArray& line : file.readAll().split('\n')) {
        QList<QByteArray> args;
        // Empty words are dropped, so a run of spaces counts as one and a blank line leaves args
        // empty, which has to be ruled out before args[0] is read.
        for (const QByteArray& word : line.split(' ')) {
            if (!word.isEmpty())
                args << word;
        }
        if (args.isEmpty() || args[0].startsWith('#'))
            continue;
        const QByteArray command = args.takeFirst();
        // Tested on the raw words, before unescape. The operations of checks.h have no spelling
        // for a null argument, so an R or W with one is left out.
        const bool anyNull = args.contains("\\N");
        QList<QByteArray> fields;
        // Unescaping after the split keeps a field whole, whatever bytes its escapes yield.
        for (const QByteArray& a : args)
            fields << unescape(a.toStdString());
        if (command == "PUT") {
            flush();
            content = fields.value(0);
        } else if (command == "R" && fields.size() >= 2 && !anyNull) {
            // R a b 10 keeps its 10 in reads but becomes a plain r of a and b in edits, as only
            // profile_read takes a buffer size.
            const QByteArray op = "r\t" + fields[0] + '\t' + fields[1];
            reads += op + (fields.size() >= 3 ? '\t' + fields[2] : QByteArray()) + '\n';
            edits += op + '\n';
        } else if (command == "W" && fields.size() >= 3 && !anyNull) {
            edits += "w\t" + fields[0] + '\t' + fields[1] + '\t' + fields[2] + '\n';
        } else if (command == "DEL") {
            edits += "d\n";
        } else if (command == "RDONLY" || command == "RDWR") {
            // The m operation only toggles, so a command that repeats the present state adds
            // nothing: from writable, RDONLY RDONLY RDWR gives two m lines.
            if (readOnly != (command == "RDONLY")) {
                readOnly = !readOnly;
                edits += "m\n";
            }
        } else if (command == "M2W") {
            QByteArray bytes;
            for (const QByteArray& a : args)
                bytes += QByteArray::fromHex(a);
            seeds->add("cp932", bytes);
        } else if (command == "W2M") {
            QByteArray units;
            for (const QByteArray& a : args) {
                // The low byte goes first, as UTF-16LE wants: the word 3042 adds the bytes 42 30.
                // A word that is no 16-bit hex number converts to 0.
                const ushort u = a.toUShort(nullptr, 16);
                units += char(u & 0xFF);
                units += char(u >> 8);
            }
            seeds->add("cp932", units);
        }
    }
    // No PUT follows the last input, so it is added here.
    flush();
}

void addPasses(Seeds* seeds)
{
    const QString passes[] = {
        QString(),
        QStringLiteral("pass word"),
        QStringLiteral("パスワード"),
        QString(palquin::pass::kMaxPassBytes, QLatin1Char('x')),
    };
    for (const QString& p : passes) {
        const QString stored = protectWithFuzzKey(p);
        const QByteArray inCodePage = palquin::profile::cp932::encode(stored);
        // The forms of checkPass: as read, with no key held, behind the mark
        // and behind the unbound form's, and sealed anew and changed at two
        // places.
        seeds->add("pass", '\0' + inCodePage);
        seeds->add("pass", '\4' + inCodePage);
        seeds->add("pass", '\2' + stored.mid(palquin::pass::kMarkLength).toLatin1());
        seeds->add("pass", '\x0A' + stored.mid(palquin::pass::kMarkLength).toLatin1());
        // The shift binds before the or: 3 | 16 makes a first byte of 19. The Pass itself follows
        // here, not its stored text.
        seeds->add("pass", char(3 | 2 << 3) + QByteArray("\x07\x01\xF0\x3F") + p.toUtf8());
    }
    // The length is given because the text starts with a zero byte, where the constructor would
    // otherwise stop: 1 + 10 characters make 11, and 1 + 5 make the 6 below.
    seeds->add("pass", QByteArray("\0plain pass", 11));
    seeds->add("pass", QByteArray("\0{pq1}", 6));
    seeds->add("pass", QByteArray("\0{pq2}", 6));
    seeds->add("pass",
               QByteArray::fromHex("01"
                                   "7b00"
                                   "7000"
                                   "7100"
                                   "3100"
                                   "7d00"));  // UTF-16
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ini-oracle folder> <out folder>\n", argv[0]);
        return 2;
    }
    Seeds seeds(QString::fromLocal8Bit(argv[2]));
    const QDir cases(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : cases.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        addCase(cases.filePath(name), &seeds);
    addPasses(&seeds);
    std::printf("%d seeds in %s\n", seeds.count(), argv[2]);
    return seeds.count() > 0 ? 0 : 1;
}
