#pragma once
// Parsed files kept between calls, each only as long as the file on disk is
// the version that was parsed: one stat() before each use tells.

#include "profile/document.h"
#include "profile/file_stamp.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace palquin::profile {

struct CachedDocument {
    QByteArray path;
    FileStamp stamp;
    bool settled = false;  // see isSettled: when false, the next use reads the file
    Document document;
};

class DocumentCache {
public:
    // The parsed file at `path`, whose stat() just gave `current` (a regular
    // file); read and parsed again when it is not the cached version. Null when
    // it cannot be read. Valid until the next call.
    CachedDocument* get(const QByteArray& path, const struct stat& current);

    // The file at `path` is now `document`, as just written by us.
    void put(const QByteArray& path, const FileStamp& stamp, Document document);
    void forget(const QByteArray& path);

private:
    CachedDocument* find(const QByteArray& path);

    // A handful: the program uses one file; tests and tools use a few.
    static constexpr size_t kCapacity = 4;
    std::vector<std::unique_ptr<CachedDocument>> entries_;  // most recent first
};

}  // namespace palquin::profile
