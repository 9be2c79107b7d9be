#include "profile/profile.h"

#include "profile/cp932.h"
#include "log/log.h"
#include "profile/document_cache.h"
#include "profile/edit.h"
#include "profile/ini_text.h"
#include "profile/lookup.h"
#include "profile/replace_file.h"
#include "profile/working_copy.h"
#include "profile/write_target.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace palquin::profile {

namespace {

// The program calls from one thread; the lock keeps the cache whole if a
// tool or test does not.
std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

DocumentCache& cache()
{
    static DocumentCache instance;
    return instance;
}

// Stored as they are, these would end the line and start other keys.
bool breaksLine(QByteArrayView text)
{
    // One walk: every section name of a renumbering passes here.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

int lastError() { return errno ? errno : EIO; }

// `filePath` as the system takes it. The data layer passes one path again
// and again: the encoding of the last one is kept, known again by its text.
// The caller holds the lock.
QByteArray nativePath(const QString& filePath)
{
    static QString last;
    static QByteArray native;
    if (native.isEmpty() || filePath != last) {
        native = QFile::encodeName(filePath);
        last = filePath;
    }
    return native;
}

struct Batch {
    bool open = false;
    QString filePath;  // as given, to know it again without encoding it
    QByteArray path;
    bool loaded = false;
    int readError = 0;  // the file is there but could not be read
    bool existed = false;
    QByteArray baseBytes;  // the file as the batch read it
    std::optional<WorkingCopy> work;
    bool refused = false;  // a write was refused: nothing of the batch is saved
    std::optional<FileText> expected;
};

Batch& batch()
{
    static Batch instance;
    return instance;
}

// The batch's copy of `path`, read at its first use; null outside a batch.
WorkingCopy* batchCopy(const QByteArray& path)
{
    Batch& b = batch();
    if (!b.open || path != b.path)
        return nullptr;
    if (!b.loaded) {
        b.loaded = true;
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            errno = 0;
            if (const CachedDocument* cached = cache().get(path, st)) {
                b.existed = true;
                b.baseBytes = cached->document.bytes();
                b.work.emplace(cached->document);
            } else {
                b.readError = lastError();
                qCWarning(logFile, "reading %s failed: %s", path.constData(),
                          std::strerror(b.readError));
            }
        } else {
            cache().forget(path);
        }
        if (!b.work)
            b.work.emplace(Document());
    }
    return &*b.work;
}

// Puts the old text back after a replace whose rename was made but whose
// last step failed: the action must leave the file as it was.
void putBack(const WriteTarget& target, const QByteArray& old)
{
    if (target.existing) {
        (void)replaceFile(target.file, target.folder, {old}, &*target.existing);
    } else {
        ::unlink(target.file.constData());
    }
}

// Replaces the file with the document's bytes; 0 or the errno of the failure.
int save(const QByteArray& path, const WriteTarget& target, Document next,
         std::initializer_list<QByteArrayView> parts, const QByteArray& old)
{
    const Replaced replaced = replaceFile(target.file, target.folder, parts,
                                          target.existing ? &*target.existing : nullptr);
    if (!replaced.done) {
        if (replaced.renamed)
            putBack(target, old);
        cache().forget(path);
        return replaced.error ? replaced.error : EIO;
    }
    if (replaced.stamp)
        cache().put(path, *replaced.stamp, std::move(next));
    else
        cache().forget(path);  // replaced again meanwhile: read it anew
    return 0;
}

}  // namespace

namespace {

// What a read of `filePath` works on: the batch's copy of it, or the file as
// cached; neither when it is missing, not a file or cannot be read. The
// caller holds the lock.
struct ReadSource {
    const WorkingCopy* work = nullptr;
    const Document* file = nullptr;
};

ReadSource readSource(const QString& filePath)
{
    const bool inBatch = batch().open && filePath == batch().filePath;
    const QByteArray path = inBatch ? batch().path : nativePath(filePath);
    if (const WorkingCopy* work = batchCopy(path))
        return {work, nullptr};
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache().forget(path);
        return {};
    }
    const CachedDocument* file = cache().get(path, st);
    if (!file) {
        qCWarning(logFile, "reading %s failed: %s", path.constData(), std::strerror(errno));
        return {};
    }
    return {nullptr, &file->document};
}

}  // namespace

QByteArray readString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                      int bufferSize)
{
    std::lock_guard lock(cacheMutex());
    const ReadSource source = readSource(filePath);
    if (source.work)
        return source.work->read(foldName(section), key, bufferSize);
    if (!source.file)
        return {};
    return readValue(*source.file, foldName(section), key, bufferSize);
}

QList<QByteArray> readStrings(const QString& filePath, QByteArrayView section,
                              const QList<QByteArray>& keys, int bufferSize)
{
    std::lock_guard lock(cacheMutex());
    const ReadSource source = readSource(filePath);
    if (source.work)
        return source.work->readAll(foldName(section), keys, bufferSize);
    if (!source.file)
        return QList<QByteArray>(keys.size());
    return readValues(*source.file, foldName(section), keys, bufferSize);
}

QStringList readTexts(const QString& filePath, QByteArrayView section,
                      const QList<QByteArray>& keys, int limit, QList<bool>* cut)
{
    std::lock_guard lock(cacheMutex());
    const ReadSource source = readSource(filePath);
    if (source.file)
        return readTexts(*source.file, foldName(section), keys, limit, cut);
    // One byte more than the limit, and one for a double-byte character
    // that begins there: what comes back beyond the limit tells of a cut.
    const QList<QByteArray> values = source.work
        ? source.work->readAll(foldName(section), keys, limit + 3)
        : QList<QByteArray>(keys.size());
    QStringList texts;
    texts.reserve(values.size());
    cut->resize(values.size());
    for (qsizetype j = 0; j < values.size(); ++j) {
        (*cut)[j] = values[j].size() > limit;
        texts << cp932::decode((*cut)[j] ? cutToWholeCharacters(values[j], limit) : values[j]);
    }
    return texts;
}

bool writeString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value)
{
    std::lock_guard lock(cacheMutex());
    const QByteArray path = nativePath(filePath);
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        qCWarning(logFile, "a write refused: a name or the value holds CR, LF or NUL");
        // The rest of the action would be saved without it: half an action.
        if (batch().open && path == batch().path)
            batch().refused = true;
        return false;
    }
    if (WorkingCopy* work = batchCopy(path)) {
        work->write(cp932::decode(section), cp932::decode(key), cp932::decode(value));
        return true;
    }

    errno = 0;
    const std::optional<WriteTarget> target = resolveWriteTarget(path);
    if (!target) {
        qCWarning(logFile, "%s may not be written: %s", path.constData(),
                  errno ? std::strerror(errno) : "not a file this user may write");
        return false;
    }

    Document newFile;
    CachedDocument* cached = nullptr;
    if (target->existing) {
        cached = cache().get(path, *target->existing);
        if (!cached) {
            qCWarning(logFile, "reading %s failed: %s", path.constData(), std::strerror(errno));
            return false;
        }
    } else {
        cache().forget(path);
    }
    Document document = cached ? cached->document : newFile;

    const std::optional<Edit> edit =
        planWrite(document, cp932::decode(section), cp932::decode(key), cp932::decode(value));
    if (!edit)
        return true;
    const QByteArray old = document.bytes();
    const QByteArrayView bytes = old;
    const std::initializer_list<QByteArrayView> parts = {bytes.first(edit->at), edit->inserted,
                                                         bytes.sliced(edit->at + edit->removed)};
    applyEdit(document, *edit);
    return save(path, *target, std::move(document), parts, old) == 0;
}

void beginBatch(const QString& filePath)
{
    std::lock_guard lock(cacheMutex());
    batch() = Batch();
    batch().open = true;
    batch().filePath = filePath;
    batch().path = nativePath(filePath);
}

bool FileText::operator==(const FileText& other) const
{
    // An unchanged file is the very text the cache holds: one compare of
    // pointers, not of bytes.
    return exists == other.exists
        && ((bytes.constData() == other.bytes.constData() && bytes.size() == other.bytes.size())
            || bytes == other.bytes);
}

FileText currentText(const QString& filePath)
{
    std::lock_guard lock(cacheMutex());
    const QByteArray path = nativePath(filePath);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache().forget(path);
        return {};
    }
    const CachedDocument* file = cache().get(path, st);
    // Unreadable, it is still there: an action on it fails with the read's error.
    return {true, file ? file->document.bytes() : QByteArray()};
}

void expectText(const FileText& shown)
{
    std::lock_guard lock(cacheMutex());
    if (batch().open)
        batch().expected = shown;
}

void abandonBatch()
{
    std::lock_guard lock(cacheMutex());
    batch() = Batch();
}

int endBatch()
{
    std::lock_guard lock(cacheMutex());
    Batch b = std::move(batch());
    batch() = Batch();
    if (b.refused)
        return kRefusedWrite;
    if (!b.loaded)
        return 0;
    if (b.readError && b.work->changed())
        return b.readError;
    if (b.expected && !(FileText{b.existed, b.baseBytes} == *b.expected)) {
        qCInfo(logFile, "%s changed since it was shown: the action is not saved",
               b.path.constData());
        return kChangedMeanwhile;
    }
    if (!b.work->changed())
        return 0;
    errno = 0;
    const std::optional<WriteTarget> target = resolveWriteTarget(b.path);
    if (!target) {
        const int error = lastError();
        qCWarning(logFile, "%s may not be written: %s", b.path.constData(), std::strerror(error));
        return error;
    }

    Document current;
    if (target->existing) {
        errno = 0;
        const CachedDocument* cached = cache().get(b.path, *target->existing);
        if (!cached)
            return lastError();
        current = cached->document;
    }
    // The writes were decided on the text the batch read: made on another,
    // they would mix the two.
    if (!(FileText{bool(target->existing), current.bytes()} == FileText{b.existed, b.baseBytes})) {
        qCInfo(logFile, "%s was replaced during the action: it is not saved", b.path.constData());
        return kChangedMeanwhile;
    }
    Document next = b.work->document();
    const QByteArray bytes = next.bytes();
    return save(b.path, *target, std::move(next), {bytes}, current.bytes());
}

CopyPlace copyValues(const QString& filePath, const QList<ValueCopy>& copies, CopyPlace first)
{
    std::lock_guard lock(cacheMutex());
    const QByteArray path = nativePath(filePath);
    WorkingCopy* work = batchCopy(path);
    if (!work)
        return first;
    WorkingCopy::CopyHints hints;
    for (CopyPlace at = first; at.copy < copies.size(); ++at.copy, at.pair = 0) {
        const ValueCopy& copy = copies[at.copy];
        if (breaksLine(copy.fromSection) || breaksLine(copy.toSection)
            || copy.fromKeys.size() != copy.toKeys.size())
            return at;
        at.pair = work->copyValues(copy.fromSection, copy.toSection, copy.fromKeys, copy.toKeys,
                                   at.pair, hints);
        if (at.pair < copy.fromKeys.size())
            return at;
    }
    return {copies.size(), 0};
}

QList<QByteArray> readInSections(const QString& filePath, const QList<QByteArray>& sections,
                                 QByteArrayView key, int bufferSize)
{
    std::lock_guard lock(cacheMutex());
    QList<QByteArray> values(sections.size());
    const ReadSource source = readSource(filePath);
    if (!source.work && !source.file)
        return values;
    if (source.work)
        return source.work->readInSections(sections, key, bufferSize);
    QString folded;  // its storage reused
    for (qsizetype j = 0; j < sections.size(); ++j) {
        foldName(sections[j], &folded);
        values[j] = readValue(*source.file, folded, key, bufferSize);
    }
    return values;
}

void removeLeftTemporaries(const QString& filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".")
        : slash == 0                    ? QByteArray("/")
                                        : path.left(slash);
    removeTemporariesOfDeadWriters(folder, path.mid(slash + 1), now());
}

}  // namespace palquin::profile
