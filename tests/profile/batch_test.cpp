// The writes of one action saved as one replace: the bytes are those of the
// same writes made one by one, on well-formed and damaged files alike; reads
// see the writes so far; a file replaced by another program meanwhile gets
// the writes again; a failure at any step of the save leaves the file as it
// was.

#include "profile/cp932.h"
#include "profile/profile.h"
#include "profile/replace_file.h"
#include "test_support.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace palquin::profile::test {
namespace {

QByteArray cp(const QString& text) { return cp932::encode(text); }

// The disk is not under test here: syncs cost nothing.
class NoSyncs {
public:
    NoSyncs()
    {
        replaceSteps().syncFile = [](int) { return 0; };
        replaceSteps().syncFolder = [](int) { return 0; };
    }
    ~NoSyncs() { replaceSteps() = real_; }

private:
    ReplaceSteps real_ = replaceSteps();
};

QByteArray utf16(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The files the writes start from: every damaged fixture, and the shapes
// that the line tables must leave to the whole bytes.
std::vector<std::pair<std::string, QByteArray>> startingFiles()
{
    std::vector<std::pair<std::string, QByteArray>> files;
    const QDir damaged(QStringLiteral(PALQUIN_FIXTURES "/damaged"));
    for (const QString& name : damaged.entryList({QStringLiteral("*.ini")}, QDir::Files))
        files.push_back({name.toStdString(), readBytes(damaged.filePath(name))});
    const QByteArray genre = cp(QStringLiteral(
        "[settei]\r\nuser=2\r\nuser1=一\r\nuser2=二\r\n[date1]\r\nkazu=1\r\ndate0=a\r\n"
        "date0U=ia\r\ndate0P=pa\r\ndate1=ｶﾅ\r\ndate1U=ib\r\ndate1P=漢字\r\n\r\n"
        "[date2]\r\nkazu=0\r\ndate0=c\r\ndate0U=ic\r\ndate0P=pc\r\n"));
    files.push_back({"genres", genre});
    files.push_back({"no final line break", genre.chopped(2)});
    files.push_back(
        {"ends in a lead byte", cp(QStringLiteral("[date1]\r\nkazu=0\r\ndate0=a")) + "\x82"});
    files.push_back({"NUL padding", genre + QByteArray(7, '\0')});
    files.push_back(
        {"blank lines and junk", "\r\n; note\r\n[date1]\r\n\r\njunk\r\nkazu=0\r\n\r\n\r\n"});
    files.push_back(
        {"a key on two lines",
         "[date1]\r\nkazu=0\r\ndate0=a\r\ndate0P=first\r\ndate0U=ia\r\ndate0P=second\r\n"
         "[date2]\r\nkazu=0\r\ndate0=b\r\ndate0U=ib\r\ndate0P=pb\r\n"});
    files.push_back({"keys before a header", "kazu=3\r\ndate0=x\r\n[date1]\r\nkazu=1\r\n"});
    files.push_back({"UTF-16", utf16(QStringLiteral("[date1]\r\nkazu=0\r\ndate0=ü\r\n"))});
    files.push_back({"empty", QByteArray()});
    files.push_back({"lone LF and CR", "[date1]\nkazu=1\rdate0=a\n[date2]\r\nkazu=0"});
    return files;
}

const char* const kSections[] = {"settei", "date1", "DATE1", " date2 ", "date3",
                                 "save",   "new",   "[x",    "a]b",     "Date1"};
const char* const kKeys[] = {"user",   "user1",  "kazu",  "date0", "date0U", "date0P", "date1",
                             "date1U", "date1P", "date5", "K=1",   "[k]",    " lead",  "new"};
// Values as the program passes them, in code page 932.
QByteArray randomValue(QRandomGenerator& random)
{
    static const QByteArray values[] = {
        "",
        "v",
        " lead",
        "trail ",
        "'q'",
        "\"dq\"",
        "x=y",
        "[h]",
        QByteArray(300, 'L'),
        cp(QStringLiteral("ｶﾅ")),
        cp(QStringLiteral("漢字")),
        QByteArray("\x82", 1) + "a",
        QByteArray("\xED\x40", 2) /* decodes to a character that encodes elsewhere */};
    return values[random.bounded(int(std::size(values)))];
}

// The keys of entries first..last in that order, each shifted by `offset`.
QList<QByteArray> entryKeys(int first, int last, int offset = 0)
{
    QList<QByteArray> keys;
    const int step = first <= last ? 1 : -1;
    for (int i = first; i != last + step; i += step) {
        for (const char* suffix : {"", "U", "P"})
            keys << "date" + QByteArray::number(i + offset) + suffix;
    }
    return keys;
}

// readStrings of many keys at once on `a` gives what readString gives of
// each on `b`, at the usual buffer and at one that cuts values; so does
// readTexts, decoded, telling which were cut.
void expectSameReads(const QString& a, const QString& b, const QByteArray& section,
                     const std::string& trace)
{
    QList<QByteArray> keys = entryKeys(0, 2);
    for (const char* key : kKeys)
        keys << key;
    keys << "DATE0"
         << "Kazu";
    for (const int bufferSize : {kReadBufferSize, 4}) {
        const QList<QByteArray> values = readStrings(a, section, keys, bufferSize);
        ASSERT_EQ(values.size(), keys.size());
        for (qsizetype j = 0; j < keys.size(); ++j)
            ASSERT_EQ(values[j], readString(b, section, keys[j], bufferSize))
                << trace << "reads [" << section.toStdString() << "] " << keys[j].toStdString()
                << " in " << bufferSize;
        const int limit = bufferSize - 1;
        QList<bool> cut;
        const QStringList texts = readTexts(a, section, keys, limit, &cut);
        ASSERT_EQ(texts.size(), keys.size());
        ASSERT_EQ(cut.size(), keys.size());
        for (qsizetype j = 0; j < keys.size(); ++j) {
            const QByteArray probe = readString(b, section, keys[j], limit + 3);
            ASSERT_EQ(texts[j], cp932::decode(cutToWholeCharacters(probe, limit)))
                << trace << "texts [" << section.toStdString() << "] " << keys[j].toStdString();
            ASSERT_EQ(cut[j], probe.size() > limit) << trace << keys[j].toStdString();
        }
    }
}

// One random action, run in a batch on `inBatch` and key by key on `oneByOne`;
// every read along the way must agree.
void runBoth(const QString& inBatch, const QString& oneByOne, QRandomGenerator& random,
             std::string* trace)
{
    beginBatch(inBatch);
    const int steps = 1 + random.bounded(30);
    for (int step = 0; step < steps; ++step) {
        const QByteArray section = kSections[random.bounded(int(std::size(kSections)))];
        const QByteArray key = kKeys[random.bounded(int(std::size(kKeys)))];
        switch (random.bounded(5)) {
            case 0: {
                const QByteArray value = randomValue(random);
                *trace += "w [" + section.toStdString() + "] " + key.toStdString() + "\n";
                writeString(inBatch, section, key, value);
                writeString(oneByOne, section, key, value);
                break;
            }
            case 1: {
                // A genre's copy into another section, or entries shifted up or
                // down one place in a section: line by line where that applies,
                // else key by key, as the data layer does it.
                const bool shift = random.bounded(2) == 0;
                const QByteArray to = shift
                    ? section
                    : QByteArray(kSections[random.bounded(int(std::size(kSections)))]);
                const int last = random.bounded(3);
                const bool down = random.bounded(2) == 0;
                // A whole genre's copy leads with its count.
                const QList<QByteArray> whole =
                    random.bounded(2) == 0 ? QList<QByteArray>{"kazu"} : QList<QByteArray>{};
                const QList<QByteArray> from = !shift ? whole + entryKeys(0, last)
                    : down                            ? entryKeys(last, 0)
                                                      : entryKeys(1, last + 1);
                const QList<QByteArray> into = !shift ? from
                    : down                            ? entryKeys(last, 0, 1)
                                                      : entryKeys(1, last + 1, -1);
                *trace += "c [" + section.toStdString() + "] -> [" + to.toStdString() + "]"
                    + (shift ? (down ? " down" : " up") : "") + "\n";
                const QList<ValueCopy> copies = {{section, from, to, into}};
                for (qsizetype j = 0; j < from.size(); ++j) {
                    const CopyPlace at = copyValues(inBatch, copies, {0, j});
                    j = at.copy == 0 ? at.pair : from.size();
                    if (j < from.size())
                        writeString(inBatch, to, into[j], readString(inBatch, section, from[j]));
                }
                for (qsizetype j = 0; j < from.size(); ++j)
                    writeString(oneByOne, to, into[j], readString(oneByOne, section, from[j]));
                break;
            }
            case 2:
                expectSameReads(inBatch, oneByOne, section, *trace);
                break;
            default:
                ASSERT_EQ(readString(inBatch, section, key), readString(oneByOne, section, key))
                    << *trace << "read [" << section.toStdString() << "] " << key.toStdString();
        }
    }
    ASSERT_EQ(endBatch(), 0) << *trace;
}

TEST(Batch, GivesTheBytesOfTheSameWritesOneByOne)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString inBatch = folder.path("batch.ini");
    const QString oneByOne = folder.path("single.ini");
    QRandomGenerator random(20261220);
    for (const auto& [name, bytes] : startingFiles()) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 40; ++round) {
            writeBytes(inBatch, bytes);
            writeBytes(oneByOne, bytes);
            std::string trace;
            runBoth(inBatch, oneByOne, random, &trace);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(shown(readBytes(inBatch)), shown(readBytes(oneByOne))) << trace;
            // And the document the batch left agrees with the file.
            for (const char* section : kSections) {
                expectSameReads(inBatch, oneByOne, section, trace);
                ASSERT_FALSE(HasFatalFailure());
                for (const char* key : kKeys)
                    ASSERT_EQ(readString(inBatch, section, key), readString(oneByOne, section, key))
                        << trace << section << " " << key;
            }
        }
    }
}

// A genre's copy passes one list of keys for both sections, which are then
// taken line beside line from their first lines on: on files where that
// could go astray, the bytes are those of the same copies key by key.
TEST(Batch, AGenreCopiedLineBesideLineGivesTheBytesOfTheCopyKeyByKey)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString inBatch = folder.path("batch.ini");
    const QString oneByOne = folder.path("single.ini");
    const QByteArray genre2 =
        "[date2]\r\nkazu=1\r\ndate0=c\r\ndate0U=ic\r\ndate0P=pc\r\n"
        "date1=d\r\ndate1U=id\r\ndate1P=pd\r\n";
    struct Step {
        const char* from;
        const char* to;
        int last;  // entries 0 to last, after kazu
    };
    const std::vector<Step> swap = {
        {"date1", "save", 1}, {"date2", "date1", 1}, {"save", "date2", 1}};
    const std::vector<Step> intoOne = {{"date2", "date1", 1}};
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<Step> steps;
    } cases[] = {
        {"the same keys on the same lines",
         "[date1]\r\nkazu=1\r\ndate0=a\r\ndate0U=ia\r\ndate0P=pa\r\ndate1=b\r\ndate1U=ib\r\n"
         "date1P=pb\r\n"
             + genre2,
         swap},
        {"a key on two lines",
         "[date1]\r\nkazu=1\r\ndate0=a\r\ndate0=again\r\ndate0U=ia\r\ndate0P=pa\r\n" + genre2,
         swap},
        {"keys spelled otherwise",
         "[date1]\r\nKAZU=1\r\nDate0=a\r\ndate0U=ia\r\ndate0p=pa\r\n" + genre2, swap},
        {"blanks around a key",
         "[date1]\r\nkazu =1\r\n date0=a\r\ndate0U\t=ia\r\ndate0P=pa\r\n" + genre2, swap},
        {"fewer entries", "[date1]\r\nkazu=0\r\ndate0=a\r\n" + genre2, swap},
        {"keys in another order",
         "[date1]\r\nkazu=1\r\ndate0U=ia\r\ndate0=a\r\ndate1P=pb\r\ndate0P=pa\r\n" + genre2, swap},
        {"junk and a comment between",
         "[date1]\r\nkazu=1\r\njunk\r\n; note\r\ndate0=a\r\n\r\ndate0U=ia\r\n" + genre2, swap},
        {"values a read changes",
         "[date1]\r\nkazu=1\r\ndate0=\"q\"\r\ndate0U= ia\r\ndate0P=pa \r\n"
         "[date2]\r\nkazu=1\r\ndate0='c'\r\ndate0U=ic\r\ndate0P=\r\ndate1=d\r\n",
         swap},
        {"an empty section", "[date1]\r\n" + genre2, swap},
        {"the section a second time", "[date1]\r\nkazu=0\r\n" + genre2 + "[date1]\r\nkazu=5\r\n",
         swap},
        {"no line break at the end", genre2 + "[date1]\r\nkazu=0\r\ndate0=a", intoOne},
        {"a lead byte at the end", genre2 + "[date1]\r\nkazu=0\r\ndate0=a\x82", intoOne},
        {"onto itself", genre2, {{"date2", "date2", 1}, {"DATE2", "date2", 0}}},
        {"a genre name before the keys",
         "[save]\r\nuser=held\r\nkazu=0\r\ndate0=s\r\n[date1]\r\nuser=x\r\nkazu=0\r\n" + genre2,
         swap},
        {"a key of the list before others it does not name",
         "[date1]\r\ndate0=early\r\nuser=x\r\nkazu=1\r\ndate0=late\r\ndate0U=ia\r\n" + genre2,
         swap},
        {"many lines before the keys",
         "[date1]\r\nn1=1\r\nn2=2\r\nn3=3\r\nn4=4\r\nn5=5\r\nn6=6\r\nn7=7\r\nn8=8\r\nn9=9\r\n"
         "kazu=1\r\ndate0=a\r\n"
             + genre2,
         swap},
        {"a holding section already there",
         "[save]\r\nkazu=0\r\ndate0=s\r\n[date1]\r\nkazu=0\r\n" + genre2, swap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(inBatch, c.bytes);
        writeBytes(oneByOne, c.bytes);
        beginBatch(inBatch);
        for (const Step& step : c.steps) {
            QList<QByteArray> keys = {"kazu"};
            keys << entryKeys(0, step.last);
            const QList<ValueCopy> copies = {{step.from, keys, step.to, keys}};
            for (qsizetype j = 0; j < keys.size(); ++j) {
                const CopyPlace at = copyValues(inBatch, copies, {0, j});
                j = at.copy == 0 ? at.pair : keys.size();
                if (j < keys.size())
                    writeString(inBatch, step.to, keys[j], readString(inBatch, step.from, keys[j]));
            }
            for (const QByteArray& key : keys)
                writeString(oneByOne, step.to, key, readString(oneByOne, step.from, key));
        }
        ASSERT_EQ(endBatch(), 0);
        EXPECT_EQ(shown(readBytes(inBatch)), shown(readBytes(oneByOne)));
    }
}

TEST(Batch, ReplacesTheFileOnceAndNotAtAllWithoutAChange)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");
    struct stat before {};
    ::stat(QFile::encodeName(file).constData(), &before);

    static int renames = 0;
    renames = 0;
    const auto real = replaceSteps().rename;
    replaceSteps().rename = [](const char* from, const char* to) {
        return ++renames, ::rename(from, to);
    };

    beginBatch(file);
    EXPECT_TRUE(writeString(file, "S", "k", "1"));  // the value it has
    EXPECT_EQ(endBatch(), 0);
    struct stat after {};
    ::stat(QFile::encodeName(file).constData(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);

    beginBatch(file);
    for (int i = 0; i < 50; ++i)
        writeString(file, "S", "n" + QByteArray::number(i), QByteArray::number(i));
    EXPECT_EQ(readString(file, "S", "n49"), "49");
    EXPECT_EQ(readBytes(file), "[S]\r\nk=1\r\n");  // nothing on disk before the end
    EXPECT_EQ(endBatch(), 0);
    replaceSteps().rename = real;
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(readString(file, "S", "n49"), "49");
}

TEST(Batch, AFileChangedByAnotherProgramIsNeverWrittenWithDecisionsMadeOnTheOldOne)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    const QByteArray ours = "[S]\r\nk=1\r\n";
    const QByteArray theirs = "[other]\r\nmine=no\r\n[S]\r\nk=theirs\r\nb=2\r\n";
    const auto replace = [&] {
        writeBytes(folder.path("new.ini"), theirs);
        ASSERT_EQ(::rename(QFile::encodeName(folder.path("new.ini")), QFile::encodeName(file)), 0);
    };

    // Replaced while no action ran: an action that expects nothing reads the
    // new file; one for the text shown before saves nothing, even when it
    // changes nothing, so its window learns of the change.
    writeBytes(file, ours);
    const FileText shown = currentText(file);
    EXPECT_EQ(shown, (FileText{true, ours}));
    replace();
    beginBatch(file);
    EXPECT_EQ(readString(file, "S", "k"), "theirs");
    EXPECT_EQ(endBatch(), 0);
    for (const bool writes : {true, false}) {
        beginBatch(file);
        expectText(shown);
        EXPECT_EQ(readString(file, "S", "k"), "theirs");
        if (writes)
            writeString(file, "S", "k", "2");
        EXPECT_EQ(endBatch(), kChangedMeanwhile);
        EXPECT_EQ(readBytes(file), theirs);
    }
    beginBatch(file);
    expectText(currentText(file));
    writeString(file, "S", "k", "2");
    EXPECT_EQ(endBatch(), 0);
    EXPECT_EQ(readString(file, "S", "k"), "2");

    // Replaced between the action's first read and its save: its writes
    // are not made again on the new text.
    writeBytes(file, ours);
    beginBatch(file);
    EXPECT_EQ(readString(file, "S", "k"), "1");
    writeString(file, "S", "k", "2");
    writeString(file, "T", "x", "y");
    replace();
    EXPECT_EQ(endBatch(), kChangedMeanwhile);
    EXPECT_EQ(readBytes(file), theirs);

    // A file that was missing when shown and is there now, and the reverse.
    ::unlink(QFile::encodeName(file).constData());
    const FileText none = currentText(file);
    EXPECT_FALSE(none.exists);
    replace();
    beginBatch(file);
    expectText(none);
    writeString(file, "S", "k", "2");
    EXPECT_EQ(endBatch(), kChangedMeanwhile);
    const FileText there = currentText(file);
    ::unlink(QFile::encodeName(file).constData());
    beginBatch(file);
    expectText(there);
    writeString(file, "S", "k", "2");
    EXPECT_EQ(endBatch(), kChangedMeanwhile);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(Batch, ARefusedWriteFailsTheWholeBatch)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    const QByteArray ours = "[S]\r\nk=1\r\n";
    for (const QByteArray& bad : {QByteArray("a\nb"), QByteArray("a\r"), QByteArray("a\0b", 3)}) {
        writeBytes(file, ours);
        beginBatch(file);
        EXPECT_TRUE(writeString(file, "S", "k", "2"));
        EXPECT_FALSE(writeString(file, "S", "v", bad));
        EXPECT_TRUE(writeString(file, "S", "w", "3"));
        EXPECT_EQ(endBatch(), kRefusedWrite);
        EXPECT_EQ(readBytes(file), ours);
    }
    // The refusal belongs to its batch: the next one saves.
    beginBatch(file);
    EXPECT_TRUE(writeString(file, "S", "k", "2"));
    EXPECT_EQ(endBatch(), 0);
    EXPECT_EQ(readString(file, "S", "k"), "2");
}

// Each step of a save failing in turn, as a full or failing disk makes it.
struct Fault {
    const char* step;
    int error;
    void (*inject)();
};

int g_failuresLeft = 0;
bool failNow() { return g_failuresLeft > 0 && g_failuresLeft-- > 0; }

const Fault kFaults[] = {
    {"short write, then no space", ENOSPC,
     [] {
         replaceSteps().write = [](int fd, const iovec* chunks, int count) -> ssize_t {
             if (!failNow())
                 return ::writev(fd, chunks, count);
             if (chunks[0].iov_len > 1) {
                 const ssize_t half = ::write(fd, chunks[0].iov_base, chunks[0].iov_len / 2);
                 g_failuresLeft = 1;  // the next call finds the disk full
                 return half;
             }
             errno = ENOSPC;
             return -1;
         };
     }},
    {"file sync", EIO,
     [] {
         replaceSteps().syncFile = [](int fd) {
             return failNow() ? (errno = EIO, -1) : ::fsync(fd);
         };
     }},
    {"rename", EIO,
     [] {
         replaceSteps().rename = [](const char* from, const char* to) {
             return failNow() ? (errno = EIO, -1) : ::rename(from, to);
         };
     }},
    {"folder sync", EIO,
     [] {
         replaceSteps().syncFolder = [](int fd) {
             return failNow() ? (errno = EIO, -1) : ::fsync(fd);
         };
     }},
};

TEST(Batch, AFailureAtAnyStepOfTheSaveLeavesTheFileAsItWas)
{
    const ReplaceSteps real = replaceSteps();
    const QByteArray before = "[S]\r\nk=1\r\n" + QByteArray(5000, ';') + "\r\n";
    for (const Fault& fault : kFaults) {
        for (const bool inBatch : {true, false}) {
            SCOPED_TRACE(std::string(fault.step) + (inBatch ? ", a batch" : ", one write"));
            ScratchFolder folder;
            const QString file = folder.path("date.ini");
            writeBytes(file, before);
            fault.inject();
            g_failuresLeft = 1;
            int error = 0;
            if (inBatch) {
                beginBatch(file);
                writeString(file, "S", "k", "2");
                writeString(file, "S", "m", "3");
                error = endBatch();
            } else {
                error = writeString(file, "S", "k", "2") ? 0 : -1;
            }
            replaceSteps() = real;
            EXPECT_EQ(error, inBatch ? fault.error : -1);
            EXPECT_EQ(readBytes(file), before);
            EXPECT_EQ(folder.entries(), QStringList{"date.ini"});
            EXPECT_EQ(readString(file, "S", "k"), "1");
        }
    }
}

TEST(Batch, AFileThatCannotBeWrittenFailsTheSaveWithItsReason)
{
    NoSyncs noSyncs;
    ScratchFolder folder;
    const QString file = folder.path("date.ini");
    writeBytes(file, "[S]\r\nk=1\r\n");

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0400), 0);
    beginBatch(file);
    writeString(file, "S", "k", "2");
    EXPECT_EQ(endBatch(), EPERM);
    EXPECT_EQ(readBytes(file), "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

    // It became a folder in the middle of the action.
    beginBatch(file);
    EXPECT_EQ(readString(file, "S", "k"), "1");
    writeString(file, "S", "k", "2");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    EXPECT_EQ(endBatch(), EISDIR);
}

}  // namespace
}  // namespace palquin::profile::test
