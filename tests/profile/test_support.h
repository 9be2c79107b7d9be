#pragma once
// Small helpers shared by the profile tests: a scratch folder, raw file bytes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace palquin::profile::test {

// What Linux input methods and Unicode text write for characters that
// Windows' code page 932 holds under another code point: Windows itself
// writes "?" for these, the program stores them at Windows' code for the same
// character, which reads back as Windows reads it.
struct TypedAlias {
    char16_t typed;
    const char* bytes;  // hex, as stored
    char16_t readBack;
};
inline constexpr TypedAlias kTypedAliases[] = {
    {0x301C, "8160", 0xFF5E},  // WAVE DASH
    {0x2212, "817C", 0xFF0D},  // MINUS SIGN
    {0x2016, "8161", 0x2225},  // DOUBLE VERTICAL LINE
    {0x00A2, "8191", 0xFFE0},  // CENT SIGN
    {0x00A3, "8192", 0xFFE1},  // POUND SIGN
    {0x00AC, "81CA", 0xFFE2},  // NOT SIGN
    {0x2014, "815C", 0x2015},  // EM DASH
};
// The bytes stored for a UTF-16 unit that Windows writes as `windows`.
inline QByteArray storedFor(char16_t unit, const QByteArray& windows)
{
    for (const TypedAlias& alias : kTypedAliases) {
        if (alias.typed == unit)
            return QByteArray(alias.bytes);
    }
    return windows;
}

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
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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
