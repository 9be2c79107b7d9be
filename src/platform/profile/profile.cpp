/*
 * Reads and writes single values of profile files through one process-wide cache of parsed
 * documents, keyed by encoded path and guarded by one lock. A read checks the file with stat,
 * fetches its document from the cache and looks the value up. A write plans an edit against that
 * document, replaces the file on disk and only then applies the edit in memory, so that the two
 * stay in step.
 */
#include "platform/profile.h"

#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/profile/document_cache.h"
#include "platform/profile/durability.h"
#include "platform/profile/edit.h"
#include "platform/profile/lookup.h"
#include "platform/profile/replace_file.h"
#include "platform/profile/write_target.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace palquin::platform::profile {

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
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

}  // namespace

QByteArray readString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                      int bufferSize)
{
    const QByteArray path = QFile::encodeName(filePath);
    std::lock_guard lock(cacheMutex());
    struct stat st{};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // A path that is no regular file reads as empty, just as a missing key does.
        cache().forget(path);
        return {};
    }
    const CachedDocument* file = cache().get(path, st);
    if (!file) {
        qCWarning(logFile, "reading %s failed: %s", path.constData(), std::strerror(errno));
        return {};
    }
    return readValue(file->document, cp932::decode(section), cp932::decode(key), bufferSize);
}

bool writeString(const QString& filePath, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value)
{
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        qCWarning(logFile, "a write refused: a name or the value holds CR, LF or NUL");
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath);
    std::lock_guard lock(cacheMutex());
    // Cleared so that a refusal that sets no errno is not logged with an earlier call's error.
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
    Document& document = cached ? cached->document : newFile;

    const std::optional<Edit> edit =
        planWrite(document, cp932::decode(section), cp932::decode(key), cp932::decode(value));
    // Without an edit the file is left untouched and the write counts as done.
    if (!edit)
        return true;
    const QByteArrayView bytes = document.bytes();
    // With at 10 and removed 4, bytes 0 to 9 and those from 14 on are kept around the inserted
    // text.
    const Replaced replaced = replaceFile(
        target->file, target->folder,
        {bytes.first(edit->at), edit->inserted, bytes.sliced(edit->at + edit->removed)},
        target->existing ? &*target->existing : nullptr);
    // The document is still unedited here, so after a failure it matches the file left on disk.
    if (!replaced.done)
        return false;
    notePending(target->file, target->folder);

    if (replaced.stamp) {
        // The parts given to replaceFile were views into these bytes, so the edit has to come
        // after it.
        applyEdit(document, *edit);
        cache().put(path, *replaced.stamp, std::move(document));
    } else {
        cache().forget(path);  // replaced again meanwhile: read it anew
    }
    return true;
}

}  // namespace palquin::platform::profile
