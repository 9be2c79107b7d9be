// Replays the recorded golden cases (tests/fixtures/ini-oracle/*.txt, with the
// Windows profile functions' answers in *.expected) against readString,
// writeString and the code page, and compares the answers.
//
// The script language: one command a line; arguments split at spaces, with
// the escapes \s \t \r \n \0 \\ \xNN \{N*unit}; an argument \N is a null
// pointer, \E the empty string. Only what this API does is replayed:
//   PUT bytes        the file's content          DUMP     its bytes
//   R sec key [size [default]]                   W sec key value
//   DEL  FILE path  RDONLY  RDWR                 M2W hex  W2M units  LEAD
// Enumerations (RN, RS, R with a null name), GetPrivateProfileInt (RI),
// section writes (WS), deletes (W with a null argument) and the recorder's own
// commands (INFO, CACHE, FLUSH...) are not part of the API and are passed
// over. The read count (ret) is not part of it either: a read compares the
// buffer up to its NUL. readString has no default: where the recording got
// its default back, "" is expected.

#include "profile/cp932.h"
#include "profile/profile.h"
#include "support/case_escapes.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace palquin::profile::test {
namespace {

// Lines (case, line of its .txt) where the recording is not what this API
// must give. An answer is written as the recording writes it: a read's
// buffer up to its NUL, a write's "ok=N", a DUMP's bytes or "missing".
// No answer: the line is passed over.
//
// Kept as recorded, though Windows may answer otherwise: keys before the first
// header are section "" (01-names:59; Windows is said to reach "[]" there),
// and reads hand back CP932 that went through Unicode, so non-canonical or
// invalid pairs come back canonical (08-cp932).
struct Difference {
    const char* answer;
    const char* why;
};
const std::map<std::pair<std::string, int>, Difference> kDifferences = {
    // A UTF-8 byte order mark is no mark on Windows: its bytes belong to line
    // 1, so "[S]" there is no header and its keys cannot be reached; the
    // write appends a section [S] and leaves the first line as it was.
    {{"03-lines", 29}, {"", "UTF-8 mark: the first line is not the header of S"}},
    {{"03-lines", 32},
     {R"(\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\n[S]\r\nk2=\x82\xA2\r\n)",
      "UTF-8 mark: the file stays CP932 and gets a section of its own"}},

    // A write on Windows changes only the edited line and keeps every other
    // byte: blank lines, spacing, LF endings, the missing final newline,
    // non-canonical CP932 and the NUL. The recording rewrote the whole file.
    {{"05-write-edit", 8},
     {R"(;\shead\scomment\n\n[S]\na=NEW\n;\sc\n\nb=2\n\n\n[T]\nx\s=\s"q"\s\nnoeq\nlast=9)",
      "in-place edit"}},
    {{"05-write-edit", 18},
     {R"([S]\r\na=1\r\n\r\n;\sabout\sT\r\nb=2\r\n\r\n[T]\r\nx=1\r\n)",
      "in-place edit: blank lines stay"}},
    {{"05-write-edit", 26},
     {R"([S]\r\na=1\r\n\r\n[T]\r\nx=1\r\n)", "in-place edit: blank lines stay"}},
    {{"05-write-edit", 40},
     {R"(junk\sline\r\n[S]\r\n;\s\x80\xA0\xFD\xFE\xFF\x85\x40\r\n)"
      R"(nec=\x87\x90\xED\x40\r\nz=a\0b\r\na=2\r\n)",
      "in-place edit"}},

    // Deletes are not part of the API; the dumps after them show them.
    {{"04-duplicates", 19}, {nullptr, "follows a delete"}},
    {{"04-duplicates", 22}, {nullptr, "follows a delete"}},
    {{"06-write-values", 29}, {nullptr, "follows a delete"}},
    {{"06-write-values", 31}, {nullptr, "follows a delete"}},
    {{"06-write-values", 33}, {nullptr, "follows a delete"}},
    {{"06-write-values", 35}, {nullptr, "follows a delete"}},

    // CR or LF in a value is refused: stored as they are they split the line
    // into other keys (a value "a\rb" made a key line "b").
    {{"06-write-values", 75}, {"ok=0", "CR in a value is refused"}},
    {{"06-write-values", 76}, {"missing", "CR in a value is refused"}},
    {{"06-write-values", 77}, {"", "CR in a value is refused"}},
    {{"06-write-values", 80}, {R"([S]\r\nz=1\r\n)", "CR in a value is refused"}},
    {{"06-write-values", 82}, {"ok=0", "LF in a value is refused"}},
    {{"06-write-values", 83}, {"missing", "LF in a value is refused"}},
    {{"06-write-values", 84}, {"", "LF in a value is refused"}},

    // A cut inside a double-byte character returns the whole characters that
    // fit; the recording left the buffer's next byte (\xFF) before its NUL.
    {{"07-buffer", 16}, {R"(x\{126*\x82\xA0})", "cut inside a character"}},
    {{"07-buffer", 17}, {R"(x\{126*\x82\xA0})", "cut inside a character"}},
    {{"07-buffer", 22}, {"", "cut inside a character"}},
    {{"07-buffer", 24}, {R"(\x82\xA0)", "cut inside a character"}},
    {{"07-buffer", 27}, {"a", "cut inside a character"}},
    // The recording dropped a character too many from a cut quoted value.
    {{"07-buffer", 33}, {"abcdef", "cut quoted value"}},
    // The recording deleted keys given values of 32767 bytes or more.
    {{"07-buffer", 51}, {R"(\{32767*d})", "long value kept"}},
    {{"07-buffer", 52}, {R"(\{32767*e})", "long value kept"}},
};

// --- the escape language --------------------------------------------------

using palquin::testing::unescape;

// The text between the first '"' and the last one.
QByteArray quoted(const std::string& line)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    return unescape(std::string_view(line).substr(open + 1, close - open - 1));
}

struct Argument {
    bool null = false;
    QByteArray bytes;
};

std::vector<Argument> splitArguments(const std::string& rest)
{
    std::vector<Argument> args;
    for (const QString& word : QString::fromStdString(rest).split(u' ', Qt::SkipEmptyParts)) {
        const std::string w = word.toStdString();
        if (w == "\\N")
            args.push_back({true, {}});
        else
            args.push_back({false, w == "\\E" ? QByteArray() : unescape(w)});
    }
    return args;
}

// --- the cases -------------------------------------------------------------

struct Step {
    int line;  // in the .txt
    std::string command;  // the line as written
    std::vector<std::string> answer;
};

std::vector<std::string> readLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        lines.push_back(line.toStdString());
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Pairs each command of the script with the answer recorded for it.
std::vector<Step> loadCase(const std::string& name)
{
    const QString base =
        QStringLiteral(PALQUIN_FIXTURES "/ini-oracle/") + QString::fromStdString(name);
    const std::vector<std::string> script = readLines(base + ".txt");
    const std::vector<std::string> recorded = readLines(base + ".expected");
    std::vector<Step> steps;
    size_t r = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i].empty() || script[i][0] == '#') {
            ++r;
            continue;
        }
        EXPECT_EQ(recorded.at(r), "> " + script[i]) << name << " line " << i + 1;
        Step step{int(i + 1), script[i], {}};
        for (++r; r < recorded.size() && recorded[r].rfind("> ", 0) != 0 && recorded[r][0] != '#'
             && !recorded[r].empty();
             ++r)
            step.answer.push_back(recorded[r]);
        steps.push_back(std::move(step));
    }
    return steps;
}

class Replayer {
public:
    explicit Replayer(std::string name) : name_(std::move(name))
    {
        // As the recording's folder: ./ro is a folder nobody may write to.
        QDir(folder_.path()).mkdir(QStringLiteral("ro"));
        ::chmod(QFile::encodeName(folder_.path(QStringLiteral("ro"))).constData(), 0555);
        file_ = folder_.path(QStringLiteral("date.ini"));
    }

    void run(const Step& step)
    {
        const size_t space = step.command.find(' ');
        const std::string verb = step.command.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : step.command.substr(space + 1);
        const std::vector<Argument> args = splitArguments(rest);
        const auto difference = kDifferences.find({name_, step.line});
        const bool overridden = difference != kDifferences.end();
        if (overridden && !difference->second.answer)
            return;
        const std::string where = name_ + ":" + std::to_string(step.line) + " " + step.command;
        const auto answer = [&](const std::string& recorded) {
            return overridden ? std::string(difference->second.answer) : recorded;
        };

        if (verb == "PUT") {
            const QByteArray bytes = unescape(rest);
            writeBytes(file_, bytes);
            EXPECT_EQ("wrote " + std::to_string(bytes.size()), step.answer.at(0)) << where;
        } else if (verb == "R" && !args[0].null && !args[1].null) {
            const int size = args.size() > 2 ? std::stoi(args[2].bytes.toStdString()) : 255;
            const QByteArray got = readString(file_, args[0].bytes, args[1].bytes, size);
            QByteArray expected = overridden ? unescape(difference->second.answer)
                                             : recordedBuffer(step.answer.at(0));
            if (!overridden && args.size() > 3 && expected == withoutTrailingBlanks(args[3].bytes))
                expected.clear();  // the recording's default; ours is ""
            EXPECT_EQ(shown(got), shown(expected)) << where;
        } else if (verb == "W" && !args[0].null && !args[1].null && !args[2].null) {
            const bool ok = writeString(file_, args[0].bytes, args[1].bytes, args[2].bytes);
            EXPECT_EQ(ok ? "ok=1" : "ok=0", answer(step.answer.at(0)).substr(0, 4)) << where;
        } else if (verb == "DUMP") {
            const std::optional<QByteArray> expected =
                overridden ? dumpOverride(difference->second.answer) : recordedDump(step.answer);
            const bool exists = QFile::exists(file_);
            ASSERT_EQ(exists, expected.has_value()) << where;
            if (exists) {
                EXPECT_EQ(shown(readBytes(file_)), shown(*expected)) << where;
            }
        } else if (verb == "DEL") {
            const bool ok = ::unlink(QFile::encodeName(file_).constData()) == 0;
            EXPECT_EQ(ok ? "ok=1" : "ok=0", step.answer.at(0).substr(0, 4)) << where;
        } else if (verb == "FILE") {
            file_ = QDir(folder_.path()).filePath(QString::fromLatin1(args[0].bytes));
        } else if (verb == "RDONLY" || verb == "RDWR") {
            ::chmod(QFile::encodeName(file_).constData(), verb == "RDONLY" ? 0444 : 0644);
        } else if (verb == "M2W") {
            const QString text =
                cp932::decode(QByteArray::fromHex(QByteArray::fromStdString(rest)));
            QStringList units;
            for (const QChar c : text)
                units << QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
            EXPECT_EQ("[" + units.join(u' ').toStdString() + "]",
                      between(step.answer.at(0), "flags0=", " strict"))
                << where;
        } else if (verb == "W2M") {
            QString text;
            for (const QString& unit : QString::fromStdString(rest).split(u' ', Qt::SkipEmptyParts))
                text += QChar(char16_t(unit.toUShort(nullptr, 16)));
            const std::string bytes = cp932::encode(text).toHex().toUpper().toStdString();
            // Windows' bytes, but for what Linux writes under other code
            // points: a "?" each in the record.
            const QByteArray windows =
                QByteArray::fromStdString(between(step.answer.at(0), "nobestfit=[", " "));
            QByteArray expected;
            qsizetype at = 0;
            for (const QChar c : text) {
                const bool single =
                    !cp932::isLeadByte(uchar(windows.mid(at, 2).toUShort(nullptr, 16)));
                const QByteArray own = windows.mid(at, single ? 2 : 4);
                at += own.size();
                expected += test::storedFor(c.unicode(), own);
            }
            EXPECT_EQ(bytes, expected.toStdString()) << where;
        } else if (verb == "LEAD") {
            EXPECT_EQ("lead bytes:" + leadRanges(), step.answer.at(0)) << where;
        }
        // Anything else is not part of the API (see the top of the file).
    }

private:
    static QByteArray recordedBuffer(const std::string& answer)
    {
        const QByteArray buffer = quoted(answer);
        return buffer.left(buffer.indexOf('\0'));
    }

    static std::optional<QByteArray> recordedDump(const std::vector<std::string>& answer)
    {
        if (answer.at(0).rfind("missing", 0) == 0)
            return std::nullopt;
        QByteArray bytes;
        for (size_t i = 1; i < answer.size(); ++i)
            bytes += quoted(answer[i]);
        EXPECT_EQ(answer.at(0), "size=" + std::to_string(bytes.size()));
        return bytes;
    }

    static std::optional<QByteArray> dumpOverride(const char* answer)
    {
        if (std::string_view(answer) == "missing")
            return std::nullopt;
        return unescape(answer);
    }

    static QByteArray withoutTrailingBlanks(QByteArray text)
    {
        while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
            text.chop(1);
        return text;
    }

    static std::string between(const std::string& text, const std::string& from,
                               const std::string& to)
    {
        const size_t begin = text.find(from) + from.size();
        return text.substr(begin, text.find(to, begin) - begin);
    }

    static std::string leadRanges()
    {
        std::string out;
        for (int b = 0; b < 256; ++b) {
            if (!cp932::isLeadByte(uchar(b)))
                continue;
            int last = b;
            while (last + 1 < 256 && cp932::isLeadByte(uchar(last + 1)))
                ++last;
            char range[16];
            std::snprintf(range, sizeof range, "%s %02X-%02X", out.empty() ? "" : ",", b, last);
            out += range;
            b = last;
        }
        return out;
    }

    std::string name_;
    ScratchFolder folder_;
    QString file_;
};

class GoldenCase : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenCase, AnswersAsRecorded)
{
    Replayer replayer(GetParam());
    for (const Step& step : loadCase(GetParam()))
        replayer.run(step);
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenCase,
                         ::testing::Values("01-names", "02-values", "03-lines", "04-duplicates",
                                           "05-write-edit", "06-write-values", "07-buffer",
                                           "08-cp932", "09-files", "10-convert"),
                         [](const auto& caseInfo) {
                             std::string name = caseInfo.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return "case_" + name;
                         });

// Every line the table names must exist: a stale entry would pass over nothing.
TEST(GoldenCaseDifferences, NameRealLines)
{
    for (const auto& [where, difference] : kDifferences) {
        bool found = false;
        for (const Step& step : loadCase(where.first))
            found = found || step.line == where.second;
        EXPECT_TRUE(found) << where.first << ":" << where.second << " (" << difference.why << ")";
    }
}

}  // namespace
}  // namespace palquin::profile::test
