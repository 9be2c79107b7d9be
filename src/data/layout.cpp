#include "data/layout.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <type_traits>

namespace palquin::layout {

namespace {

// n as QString::number writes it, at the end of `digits`: where it starts.
qsizetype writeDigits(char (&digits)[12], int n)
{
    qsizetype first = std::size(digits);
    unsigned rest = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[--first] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (n < 0)
        digits[--first] = '-';
    return first;
}

// prefix, n as QString::number writes it, suffix: in one allocation, since
// a list or a copy of a thousand entries makes three thousand of them.
// Text is QString, or QByteArray for code page 932, which holds these ASCII
// names as they are.
template <typename Text>
Text numbered(QStringView prefix, int n, QStringView suffix = {})
{
    char digits[12];
    const qsizetype first = writeDigits(digits, n);
    const qsizetype count = qsizetype(std::size(digits)) - first;
    Text text(prefix.size() + count + suffix.size(), Qt::Uninitialized);
    auto* out = text.data();
    using Char = std::remove_reference_t<decltype(*out)>;
    for (const QChar c : prefix)
        *out++ = Char(c.unicode());
    for (qsizetype i = first; i < qsizetype(std::size(digits)); ++i)
        *out++ = Char(char16_t(digits[i]));
    for (const QChar c : suffix)
        *out++ = Char(c.unicode());
    return text;
}

}  // namespace

QString genreNameKey(int g) { return numbered<QString>(kUser, g); }
QString genreSection(int g) { return numbered<QString>(u"date", g); }
QString entryNameKey(int i) { return numbered<QString>(u"date", i); }
QString entryIdKey(int i) { return numbered<QString>(u"date", i, u"U"); }
QString entryPassKey(int i) { return numbered<QString>(u"date", i, u"P"); }

QByteArray genreNameKeyBytes(int g) { return numbered<QByteArray>(kUser, g); }
QByteArray genreSectionBytes(int g) { return numbered<QByteArray>(u"date", g); }
QByteArray entryNameKeyBytes(int i) { return numbered<QByteArray>(u"date", i); }
QByteArray entryIdKeyBytes(int i) { return numbered<QByteArray>(u"date", i, u"U"); }
QByteArray entryPassKeyBytes(int i) { return numbered<QByteArray>(u"date", i, u"P"); }

namespace {

// The first `count` of key(first), key(first + 1)...: made once and kept,
// as every genre chosen lists up to 32,767 names again.
QStringList firstKeys(QStringList& kept, int count, int first, QString (*key)(int))
{
    if (count <= 0)
        return {};
    if (kept.size() < count) {
        kept.reserve(count);
        for (int n = int(kept.size()); n < count; ++n)
            kept << key(first + n);
    }
    return count == kept.size() ? kept : kept.mid(0, count);
}

}  // namespace

QStringList genreNameKeys(int count)
{
    static QStringList kept;
    return firstKeys(kept, count, 1, genreNameKey);
}

QStringList entryNameKeys(int count)
{
    static QStringList kept;
    return firstKeys(kept, count, 0, entryNameKey);
}

QString wholeText(int n) { return QString::number(n); }

QString twipsText(float twips)
{
    if (twips == 0.0f)
        return QStringLiteral("0");
    // A whole number as it is; anything else in the fewest digits that read
    // back as the same single-precision number ("1234.5", "966.6667").
    if (std::fabs(twips) < 1e9f && std::nearbyint(twips) == twips)
        return QString::number(qint64(twips));
    for (int digits = 7; digits < 9; ++digits) {
        const QString text = QString::number(double(twips), 'g', digits);
        if (text.toFloat() == twips)
            return text;
    }
    return QString::number(double(twips), 'g', 9);
}

namespace {

std::optional<double> parseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);  // C locale: '.' is the decimal point
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

// Digits with at most a minus sign before them, as the program writes every
// count: read without the general number reader, which a genre deletion
// would call for every genre. Nothing for any other text.
std::optional<int> plainWhole(const QString& text)
{
    const qsizetype n = text.size();
    const bool negative = n > 0 && text[0] == u'-';
    const qsizetype first = negative ? 1 : 0;
    if (n == first || n - first > 9)
        return std::nullopt;
    int value = 0;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

std::optional<qint16> parseWhole(const QString& text)
{
    if (const auto plain = plainWhole(text)) {
        if (*plain < std::numeric_limits<qint16>::min()
            || *plain > std::numeric_limits<qint16>::max())
            return std::nullopt;
        return qint16(*plain);
    }
    const auto value = parseNumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);  // the default rounding mode: half to even
    if (rounded < std::numeric_limits<qint16>::min()
        || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

std::optional<float> parseTwips(const QString& text)
{
    const auto value = parseNumber(text);
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return float(*value);
}

}  // namespace palquin::layout
