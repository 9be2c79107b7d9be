#pragma once
// Small helpers shared by the profile tests: a scratch folder, raw file bytes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace palquin::profile::test {

class ScratchFolder {
public:
    ScratchFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString path(const QString& name = QString()) const
    {
        return name.isEmpty() ? dir_.path() : dir_.filePath(name);
    }
    // Names in the folder, hidden ones included.
    QStringList entries() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                           | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir dir_;
};

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Bytes shown as the golden cases show them: printable ASCII, else \xNN.
inline std::string shown(const QByteArray& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

}  // namespace palquin::profile::test
