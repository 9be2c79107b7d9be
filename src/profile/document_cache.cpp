/*
 * Keeps a short list of parsed files and hands one out again while the disk still holds the
 * version that was parsed. A lookup compares stamps first; if they differ, or the entry is not
 * settled, it reads the file and compares bytes, and parses only when the bytes differ. The list
 * is ordered by last use, so a full one drops its back entry.
 */
#include "profile/document_cache.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace palquin::profile {

namespace {

struct FileContent {
    FileStamp stamp;
    timespec readAt;
    QByteArray bytes;
};

std::optional<FileContent> readFile(const QByteArray& path)
{
    FileContent content;
    // The clock is read before the open, so a file changed between here and fstat counts as young
    // and is read again at its next use.
    content.readAt = now();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    content.stamp = stampOf(st);
    // Read straight into the text's own storage, of the size the file has
    // now; a file that grows meanwhile is read to its end all the same.
    content.bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype size = 0;
    for (;;) {
        // A full buffer must grow first: a read of zero bytes would return 0 and pass for the end.
        // The spare byte avoids this for an unchanged file, as 100 bytes fill 100 of 101.
        if (size == content.bytes.size())
            content.bytes.resize(size * 2);
        const ssize_t got =
            ::read(fd, content.bytes.data() + size, size_t(content.bytes.size() - size));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        size += got;
    }
    ::close(fd);
    content.bytes.truncate(size);
    return content;
}

}  // namespace

CachedDocument* DocumentCache::find(const QByteArray& path)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& entry) { return entry->path == path; });
    if (it == entries_.end())
        return nullptr;
    // Only the pointers move, so the documents keep their addresses: A, B, C becomes C, A, B when
    // C is found.
    std::rotate(entries_.begin(), it, it + 1);
    return entries_.front().get();
}

CachedDocument* DocumentCache::get(const QByteArray& path, const struct stat& current)
{
    CachedDocument* entry = find(path);
    if (entry && entry->settled && entry->stamp == stampOf(current))
        return entry;

    std::optional<FileContent> content = readFile(path);
    if (!content) {
        forget(path);
        return nullptr;
    }
    if (entry && entry->document.bytes() == content->bytes) {
        // Same text (a touch, or a check of a young version): keep the index.
        entry->stamp = content->stamp;
        entry->settled = isSettled(content->stamp, content->readAt);
        return entry;
    }
    put(path, content->stamp, Document(std::move(content->bytes)));
    // put leaves the entry in front, found or new, but marks it settled as for our own write; a
    // version read from disk has to pass the age test.
    entry = entries_.front().get();
    entry->settled = isSettled(entry->stamp, content->readAt);
    return entry;
}

void DocumentCache::put(const QByteArray& path, const FileStamp& stamp, Document document)
{
    CachedDocument* entry = find(path);
    if (!entry) {
        if (entries_.size() == kCapacity)
            entries_.pop_back();
        entries_.insert(entries_.begin(), std::make_unique<CachedDocument>());
        entry = entries_.front().get();
        entry->path = path;
    }
    entry->stamp = stamp;
    // Our own write: we know its text, and the stamp is of the inode we wrote.
    entry->settled = true;
    entry->document = std::move(document);
}

void DocumentCache::forget(const QByteArray& path)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->path == path; }),
                   entries_.end());
}

}  // namespace palquin::profile
