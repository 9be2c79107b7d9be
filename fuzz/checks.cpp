#include "checks.h"

#include "data/ini.h"
#include "data/pass.h"
#include "profile/cp932.h"
#include "platform/fake/fake_platform.h"
#include "profile/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace palquin::fuzz {

namespace {

namespace cp932 = profile::cp932;

// Enough to find what goes wrong, few enough to keep a run fast.
constexpr size_t kMaxOperations = 32;
constexpr size_t kMaxProbes = 48;

// --- the process's scratch space and fake platform -------------------------

// Every input uses the same few paths, each file removed (and dropped from
// the profile's cache) before the next input: what an input leaves behind
// would be an allocation libFuzzer takes for a leak, and scans the heap for.
struct Environment {
    QTemporaryDir root;
    platform::FakePlatform fake;

    Environment() { platform::setCurrent(&fake.services()); }

    QString path(const char* name) const { return root.filePath(QLatin1String(name)); }
};

Environment& environment()
{
    static Environment env;
    platform::setCurrent(&env.fake.services());
    return env;
}

// --- showing what went wrong ----------------------------------------------

std::string shown(QByteArrayView bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out + "\"";
}

std::string shownText(const QString& text)
{
    std::string out = "u\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
            out += char(u);
        } else {
            char hex[10];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(u));
            out += hex;
        }
    }
    return out + "\"";
}

// --- code page 932, as the checks see it -----------------------------------
// Kept apart from the code under test on purpose: the lead bytes are a fact
// of the code page, and cutting by them is what the reader must do.

bool isLead(char byte)
{
    const unsigned char u = static_cast<unsigned char>(byte);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// Every lead byte has its second byte (not NUL) after it.
bool isWholeCharacters(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (isLead(bytes[i]) && (++i == bytes.size() || bytes[i] == '\0'))
            return false;
    }
    return true;
}

// The longest run of whole characters from the start of `bytes` within `limit`.
QByteArray firstWholeCharacters(const QByteArray& bytes, qsizetype limit)
{
    qsizetype fits = 0;
    while (fits < bytes.size()) {
        const qsizetype next = fits + (isLead(bytes[fits]) && fits + 1 < bytes.size() ? 2 : 1);
        if (next > limit)
            break;
        fits = next;
    }
    return bytes.left(fits);
}

bool breaksLine(QByteArrayView bytes)
{
    return bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0');
}

// Names as the reader compares them: blanks (09-0D, 1A, space) off both ends,
// ASCII letters in one case.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

QString trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString folded(const QString& name)
{
    QString text = trimmed(name);
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

// --- the input: a file and operations --------------------------------------

struct Script {
    QByteArray file;
    std::vector<QList<QByteArray>> operations;
};

Script parseScript(QByteArrayView input)
{
    Script script;
    qsizetype split = -1;
    qsizetype opsBegin = 0;
    if (input.startsWith("%%\n")) {
        split = 0;
        opsBegin = 3;
    } else if (const qsizetype at = QByteArrayView(input).indexOf("\n%%\n"); at >= 0) {
        split = at;
        opsBegin = at + 4;
    }
    if (split < 0) {
        script.file = input.toByteArray();
        return script;
    }
    script.file = input.first(split).toByteArray();
    for (const QByteArray& line : input.sliced(opsBegin).toByteArray().split('\n')) {
        if (line.isEmpty())
            continue;
        script.operations.push_back(line.split('\t'));
        if (script.operations.size() == kMaxOperations)
            break;
    }
    return script;
}

QByteArray field(const QList<QByteArray>& operation, qsizetype i)
{
    return i < operation.size() ? operation[i] : QByteArray();
}

int sizeField(const QByteArray& text, int fallback)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qlonglong>(n, INT_MIN, INT_MAX));
}

QString utf16Units(QByteArrayView bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
    return text;
}

struct Name {
    QString section;
    QString key;
};

// The sections and keys a reader could find in `file`, roughly as it would:
// these are probes, so an odd line read otherwise costs nothing but a probe.
void addProbesOf(const QByteArray& file, std::vector<Name>* probes)
{
    const bool utf16 = file.startsWith("\xFF\xFE");
    const QString text = utf16 ? utf16Units(QByteArrayView(file).sliced(2)) : cp932::decode(file);
    QString section;
    for (QStringView line : QStringView(text).tokenize(QChar(u'\n'))) {
        for (QStringView part : line.tokenize(QChar(u'\r'))) {
            const qsizetype nul = part.indexOf(QChar(0));
            const QString t = trimmed(nul < 0 ? part : part.first(nul));
            const qsizetype close = t.lastIndexOf(u']');
            if (t.startsWith(u'[') && close > 0) {
                section = t.sliced(1, close - 1);
                continue;
            }
            if (t.isEmpty())
                continue;
            if (probes->size() >= kMaxProbes)
                return;
            const qsizetype eq = t.indexOf(u'=');
            const Name probe{section, eq < 0 ? t : t.first(eq)};
            if (std::none_of(probes->cbegin(), probes->cend(), [&](const Name& known) {
                    return known.section == probe.section && known.key == probe.key;
                }))
                probes->push_back(probe);
        }
    }
}

// A read of a missing file drops it from the profile's cache.
void removeFile(const QString& path)
{
    QFile::remove(path);
    profile::readString(path, {}, {});
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// --- profile_read ------------------------------------------------------------

std::string checkRead(const QString& path, const QByteArray& section, const QByteArray& key,
                      int bufferSize)
{
    const QByteArray got = profile::readString(path, section, key, bufferSize);
    const QByteArray whole = profile::readString(path, section, key, INT_MAX);
    const qsizetype limit = bufferSize > 0 ? qsizetype(bufferSize) - 1 : 0;
    const auto where = [&] {
        return " reading [" + shown(section) + "] " + shown(key) + " with a buffer of "
            + std::to_string(bufferSize) + ": ";
    };
    if (got.size() > limit)
        return where() + std::to_string(got.size()) + " bytes " + shown(got);
    if (!isWholeCharacters(got))
        return where() + "half a character in " + shown(got);
    // A value comes back through Unicode: code page 932 as encode writes it.
    if (!isWholeCharacters(whole) || cp932::encode(cp932::decode(whole)) != whole)
        return where() + "not code page 932 as written: " + shown(whole);
    const QByteArray expected = firstWholeCharacters(whole, limit);
    if (got != expected)
        return where() + shown(got) + " instead of " + shown(expected) + ", the start of "
            + shown(whole);
    return {};
}

// --- profile_edits -----------------------------------------------------------

// A key whose line "key=value" the reader takes for another key or a section
// header: the format has no way to write it (the Windows writer stores it as
// it is too), so what becomes of it is not checked, only that nothing breaks.
bool isWritableKey(const QString& key)
{
    return !key.contains(u'=') && !trimmed(key).startsWith(u'[');
}

struct EditRun {
    Environment& env;
    QString path;  // date.ini, in the folder the fake platform names
    QString folder;
    bool readOnly = false;
    std::vector<Name> probes;

    QString read(const Name& name) const { return ini::ReadIni(name.section, name.key); }

    // The file as the cache of the profile holds it, after its edits, against
    // the same bytes parsed anew.
    std::string compareWithFreshParse(const char* after) const
    {
        const std::optional<QByteArray> bytes = fileBytes(path);
        if (!bytes)
            return {};
        const QString fresh = env.path("fresh.ini");
        if (!writeFile(fresh, *bytes))
            return "cannot write the copy " + fresh.toStdString();
        std::string failure;
        for (const Name& probe : probes) {
            const QString cached = read(probe);
            const QString parsed = cp932::decode(
                profile::readString(fresh, cp932::encode(probe.section), cp932::encode(probe.key),
                                    profile::kReadBufferSize));
            if (cached != parsed) {
                failure = std::string("after ") + after + ", [" + shownText(probe.section) + "] "
                    + shownText(probe.key) + " reads " + shownText(cached) + " but the same file "
                    + shown(*bytes) + " parsed anew gives " + shownText(parsed);
                break;
            }
        }
        removeFile(fresh);
        return failure;
    }

    void setReadOnly(bool on)
    {
        readOnly = on;
        if (QFile::exists(path))
            ::chmod(QFile::encodeName(path).constData(), on ? 0444 : 0644);
        ::chmod(QFile::encodeName(folder).constData(), on ? 0555 : 0755);
    }

    std::string write(const QString& section, const QString& key, const QString& value)
    {
        const auto what = [&] {
            return "writing [" + shownText(section) + "] " + shownText(key) + " = "
                + shownText(value);
        };
        const std::optional<QByteArray> before = fileBytes(path);
        std::vector<QString> readBefore;
        for (const Name& probe : probes)
            readBefore.push_back(read(probe));

        const bool done = ini::WriteIni(section, key, value) != 0;
        const bool refused = readOnly || breaksLine(cp932::encode(section))
            || breaksLine(cp932::encode(key)) || breaksLine(cp932::encode(value));
        if (done && refused)
            return what() + ": done, but must be refused";
        if (!done && !refused)
            return what() + ": failed in a writable folder";
        if (!done) {
            if (fileBytes(path) != before)
                return what() + ": failed, and the file changed from "
                    + (before ? shown(*before) : std::string("none")) + " to "
                    + shown(fileBytes(path).value_or("(none)"));
            return {};
        }
        if (!isWritableKey(key))
            return compareWithFreshParse("a write of an unwritable key");

        const QString expected =
            cp932::decode(firstWholeCharacters(cp932::encode(value), ini::kReadLimitBytes));
        const Name written{section, key};
        if (read(written) != expected)
            return what() + ": reads back " + shownText(read(written)) + " instead of "
                + shownText(expected) + "; the file was "
                + (before ? shown(*before) : std::string("none")) + ", is "
                + shown(fileBytes(path).value_or(""));
        const QString s = folded(section);
        const QString k = folded(key);
        for (size_t i = 0; i < probes.size(); ++i) {
            const Name& probe = probes[i];
            const bool same = folded(probe.section) == s && folded(probe.key) == k;
            const QString want = same ? expected : readBefore[i];
            if (read(probe) != want)
                return what() + ": [" + shownText(probe.section) + "] " + shownText(probe.key)
                    + " reads " + shownText(read(probe)) + " instead of " + shownText(want)
                    + "; the file was " + (before ? shown(*before) : std::string("none")) + ", is "
                    + shown(fileBytes(path).value_or(""));
        }
        return compareWithFreshParse("a write");
    }
};

// --- pass ----------------------------------------------------------------------

const QByteArray kFuzzKey("palquin fuzz key, 32 bytes long!");
const QByteArray kFuzzKeyId("fuzz-key");
// The entry every fuzzed Pass belongs to.
const pass::Entry kFuzzEntry{QStringLiteral("銀行"), QStringLiteral("taro")};

platform::MemoryKeyStore& holdFuzzKey()
{
    platform::MemoryKeyStore& keys = environment().fake.keys;
    static_assert(platform::KeyStore::kKeyIdBytes == 8);
    if (keys.entries.isEmpty()) {
        keys.entries.insert(platform::KeyStore::pointerEntryName(), kFuzzKeyId.toHex());
        keys.entries.insert(platform::KeyStore::keyEntryName(kFuzzKeyId), kFuzzKey);
        pass::ForgetKey();
    }
    pass::StartKeyRead();  // the store answers within the call
    return keys;
}

// The store in memory answers within the call, so the seal has ended when
// ProtectPass returns.
pass::Protected protectAtOnce(const QString& passText)
{
    pass::Protected result{std::nullopt, pass::Problem::ProtectNoAnswer};
    pass::ProtectPass(passText, kFuzzEntry,
                      [&result](const pass::Protected& sealed) { result = sealed; });
    return result;
}

std::string checkOpened(const QString& stored)
{
    platform::MemoryKeyStore& keys = holdFuzzKey();
    const int reads = keys.reads();
    const pass::Opened opened = pass::UnprotectPass(stored, kFuzzEntry);
    if (keys.reads() != reads)
        return "opening " + shownText(stored) + " called the keyring";
    if (!pass::isProtected(stored)) {
        if (opened.pass != stored || opened.problem != pass::Problem::None)
            return "the plain value " + shownText(stored) + " opened to " + shownText(opened.pass)
                + ", problem " + std::to_string(int(opened.problem));
        return {};
    }
    if (opened.problem != pass::Problem::None && !opened.pass.isEmpty())
        return "the stored text " + shownText(stored) + " failed (problem "
            + std::to_string(int(opened.problem)) + ") but gave " + shownText(opened.pass);
    if (opened.pass == stored)
        return "the stored text " + shownText(stored) + " came back as the Pass";
    return {};
}

std::string checkSealed(const QString& passText, QByteArrayView tamper)
{
    holdFuzzKey();
    const pass::Protected sealed = protectAtOnce(passText);
    const std::optional<QString>& stored = sealed.stored;
    const pass::Problem problem = sealed.problem;
    if (passText.toUtf8().size() > pass::kMaxPassBytes) {
        if (stored || problem != pass::Problem::ProtectTooLong)
            return "the Pass " + shownText(passText) + " is too long but was protected";
        return {};
    }
    if (!stored)
        return "the Pass " + shownText(passText) + " was not protected: problem "
            + std::to_string(int(problem));
    if (stored->size() != pass::kStoredLength || !pass::isProtected(*stored))
        return "the Pass " + shownText(passText) + " was stored as " + shownText(*stored);
    const pass::Opened opened = pass::UnprotectPass(*stored, kFuzzEntry);
    if (opened.problem != pass::Problem::None || opened.pass != passText)
        return "the Pass " + shownText(passText) + " opened to " + shownText(opened.pass)
            + ", problem " + std::to_string(int(opened.problem));

    // For any other entry it stays shut, the name and ID cut apart elsewhere too.
    const pass::Entry others[] = {{kFuzzEntry.name + u'2', kFuzzEntry.id},
                                  {kFuzzEntry.name, kFuzzEntry.id.chopped(1)},
                                  {kFuzzEntry.id, kFuzzEntry.name},
                                  {kFuzzEntry.name.left(1), kFuzzEntry.name.mid(1) + kFuzzEntry.id},
                                  {}};
    for (const pass::Entry& other : others) {
        const pass::Opened elsewhere = pass::UnprotectPass(*stored, other);
        if (elsewhere.problem != pass::Problem::OpenOtherEntry || !elsewhere.pass.isEmpty())
            return "the Pass " + shownText(passText) + " sealed for " + shownText(kFuzzEntry.name)
                + " opened for " + shownText(other.name) + ": " + shownText(elsewhere.pass)
                + ", problem " + std::to_string(int(elsewhere.problem));
    }

    // Any other character in the sealed part, or one missing, and it stays shut.
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<QString> damaged{stored->chopped(1), *stored + u'A'};
    for (qsizetype i = 0; i + 1 < tamper.size(); i += 2) {
        const qsizetype at =
            pass::kMarkLength + uchar(tamper[i]) % (pass::kStoredLength - pass::kMarkLength);
        QString changed = *stored;
        QChar c = QLatin1Char(kAlphabet[uchar(tamper[i + 1]) % 64]);
        if (c == changed[at])
            c = QLatin1Char(c == u'A' ? 'B' : 'A');
        changed[at] = c;
        damaged.push_back(changed);
    }
    for (const QString& text : damaged) {
        const pass::Opened broken = pass::UnprotectPass(text, kFuzzEntry);
        if (broken.problem == pass::Problem::None || !broken.pass.isEmpty())
            return "the changed stored text " + shownText(text) + " opened to "
                + shownText(broken.pass);
        if (std::string failure = checkOpened(text); !failure.empty())
            return failure;
    }
    return {};
}

}  // namespace

std::string checkProfileRead(QByteArrayView input)
{
    Environment& env = environment();
    const Script script = parseScript(input);
    const QString path = env.path("read.ini");
    if (!writeFile(path, script.file))
        return "cannot write " + path.toStdString();

    std::string failure;
    for (const QList<QByteArray>& op : script.operations) {
        if (field(op, 0) != "r")
            continue;
        failure = checkRead(path, field(op, 1), field(op, 2),
                            sizeField(field(op, 3), profile::kReadBufferSize));
        if (!failure.empty())
            break;
    }
    std::vector<Name> probes;
    addProbesOf(script.file, &probes);
    for (const Name& probe : probes) {
        for (const int size : {1, 2, 3, profile::kReadBufferSize}) {
            if (failure.empty())
                failure =
                    checkRead(path, cp932::encode(probe.section), cp932::encode(probe.key), size);
        }
    }
    removeFile(path);
    return failure;
}

std::string checkProfileEdits(QByteArrayView input)
{
    Environment& env = environment();
    const Script script = parseScript(input);
    const QString folder = env.path("edit");
    if (!QDir().mkpath(folder))
        return "cannot make " + folder.toStdString();
    env.fake.folder = folder;
    EditRun run{env, ini::IniFolder() + QStringLiteral("date.ini"), folder, false, {}};
    if (!writeFile(run.path, script.file))
        return "cannot write " + run.path.toStdString();

    addProbesOf(script.file, &run.probes);
    for (const QList<QByteArray>& op : script.operations) {
        if (op.size() >= 3 && run.probes.size() < kMaxProbes)
            run.probes.push_back({cp932::decode(op[1]), cp932::decode(op[2])});
    }

    std::string failure;
    for (const QList<QByteArray>& op : script.operations) {
        if (!failure.empty())
            break;
        const QByteArray code = field(op, 0);
        if (code == "w" || code == "u") {
            const QByteArray value = field(op, 3);
            failure = run.write(cp932::decode(field(op, 1)), cp932::decode(field(op, 2)),
                                code == "w" ? cp932::decode(value) : utf16Units(value));
        } else if (code == "d") {
            removeFile(run.path);
        } else if (code == "m") {
            run.setReadOnly(!run.readOnly);
        } else if (code == "r") {
            failure = run.compareWithFreshParse("reads");
        }
    }

    run.setReadOnly(false);
    removeFile(run.path);
    QDir(folder).removeRecursively();
    return failure;
}

std::string checkCp932(QByteArrayView input)
{
    const QString text = cp932::decode(input);
    if (text.size() > input.size())
        return "decoding " + shown(input) + " gave more characters than bytes";
    const QByteArray encoded = cp932::encode(text);
    if (cp932::decode(encoded) != text)
        return "decoding " + shown(input) + " gave " + shownText(text) + ", which encodes to "
            + shown(encoded) + ", which decodes to " + shownText(cp932::decode(encoded));

    // Any UTF-16 at all: one byte, one pair or "?" for each unit.
    const QString units = utf16Units(input);
    QByteArray joined;
    for (const QChar unit : units) {
        const QByteArray one = cp932::encode(QStringView(&unit, 1));
        const bool pair = one.size() == 2 && isLead(one[0]) && one[1] != '\0';
        // A character Linux types under another code point than Windows (a
        // wave dash) is stored as Windows stores the same character: at the
        // code of a character that encodes there itself.
        const bool asWindowsHasIt = pair && cp932::encode(cp932::decode(one)) == one;
        const bool valid = one == "?"
            || (one.size() == 1 && !isLead(one[0]) && cp932::decode(one) == unit)
            || (pair && (cp932::decode(one) == unit || asWindowsHasIt));
        if (!valid)
            return "encoding " + shownText(QString(unit)) + " gave " + shown(one);
        joined += one;
    }
    if (cp932::encode(units) != joined)
        return "encoding " + shownText(units) + " gave " + shown(cp932::encode(units))
            + ", not its characters one by one " + shown(joined);
    return {};
}

// The first byte chooses the form of the rest (mod 4), and bit 2 whether a key
// is held for forms 0-2:
//   0  a stored text as ReadIni gives it: code page 932
//   1  a stored text as UTF-16LE units
//   2  the mark followed by the rest as Latin-1, so that changes land behind it;
//      with bit 3, the mark of the unbound form
//   3  a Pass as UTF-8 after (first byte >> 3) pairs of bytes: the Pass is
//      protected and opened again, then its stored text is changed at the
//      place and to the character that each pair names
std::string checkPass(QByteArrayView input)
{
    if (input.isEmpty())
        return {};
    const uchar form = uchar(input[0]);
    const QByteArrayView rest = input.sliced(1);
    if (form % 4 == 3) {
        const qsizetype tamper = std::min<qsizetype>(rest.size(), 2 * (form >> 3));
        return checkSealed(QString::fromUtf8(rest.sliced(tamper)), rest.first(tamper));
    }

    QString stored;
    switch (form % 4) {
        case 0:
            stored = cp932::decode(rest);
            break;
        case 1:
            stored = utf16Units(rest);
            break;
        default:
            stored = (form & 8 ? pass::kUnboundMark : pass::kMark) + QString::fromLatin1(rest);
            break;
    }
    holdFuzzKey();
    if (form & 4)
        pass::ForgetKey();
    std::string failure = checkOpened(stored);
    if (form & 4)
        pass::StartKeyRead();
    return failure;
}

QString protectWithFuzzKey(const QString& passText)
{
    holdFuzzKey();
    return protectAtOnce(passText).stored.value_or(QString());
}

}  // namespace palquin::fuzz
