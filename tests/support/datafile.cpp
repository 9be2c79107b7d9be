/*
 * Keeps the test's data file as raw bytes on disk, with text lines turned into CP932 first, so a
 * test can also write and compare bytes that no text line would give.
 */
#include "support/datafile.h"

#include "profile/cp932.h"

namespace palquin::testing {

void DataFolder::writeBytes(const QByteArray& bytes) const
{
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path()));
    file.write(bytes);
}

QByteArray DataFolder::bytes() const
{
    QFile file(path());
    // A missing file reads as empty bytes; exists() tells the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray DataFolder::encode(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += profile::cp932::encode(line) + "\r\n";
    return out;
}

}  // namespace palquin::testing
