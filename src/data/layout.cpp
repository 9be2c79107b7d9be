#include "data/layout.h"

#include <cmath>
#include <limits>

namespace palquin::layout {

QString genreNameKey(int g) { return kUser + QString::number(g); }
QString genreSection(int g) { return QStringLiteral("date") + QString::number(g); }
QString entryNameKey(int i) { return QStringLiteral("date") + QString::number(i); }
QString entryIdKey(int i) { return entryNameKey(i) + QLatin1Char('U'); }
QString entryPassKey(int i) { return entryNameKey(i) + QLatin1Char('P'); }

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

std::optional<qint16> parseWhole(const QString& text)
{
    const auto value = parseNumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);  // the default rounding mode: half to even
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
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
