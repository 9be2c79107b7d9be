#pragma once
// Getting replaced files onto the disk, once per batch of writes.
//
// A write renames a complete temporary file over the old one, so a crash or a
// kill of the program always leaves a whole version. What rename() alone does
// not give is durability against a power cut: the new data and the rename may
// still be in memory. One fsync() per key would make an edit that writes
// dozens of keys (an entry moved down a list) wait for the disk dozens of
// times, so the replaced files are noted as pending and synced, with their
// folders, once the batch is over: when control returns to the event loop
// (a zero-delay timer) and, failing that, when the process exits. Until then
// a power cut can lose the batch; ext4 and btrfs still write a file replaced
// by rename before the rename itself, so even then the file is whole.

#include <QByteArray>

namespace palquin::platform::profile {

// `file` (in `folder`) was replaced and may not be on disk yet.
void notePending(const QByteArray& file, const QByteArray& folder);

// Files noted and not yet synced.
int pendingCount();

}  // namespace palquin::platform::profile
