#pragma once
// A data file in a folder of the test's own, with the fake platform pointing
// the program's folder at it.

#include "platform/fake/fake_platform.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace palquin::testing {

class DataFolder {
public:
    DataFolder() { fake->folder = dir.path(); }

    QString path() const { return dir.filePath(QStringLiteral("date.ini")); }

    // Lines joined with CR LF, as the Windows functions write them.
    void write(const QStringList& lines) const { writeBytes(encode(lines)); }
    void writeBytes(const QByteArray& bytes) const;
    QByteArray bytes() const;
    bool exists() const { return QFile::exists(path()); }

    static QByteArray encode(const QStringList& lines);

    platform::FakePlatform* operator->() { return &*fake; }

    platform::ScopedFakePlatform fake;
    QTemporaryDir dir;
};

}  // namespace palquin::testing
