#include "terrava/core/AddressCodecs.h"

#include "terrava/core/FieldMask.h"

#include <algorithm>
#include <limits>

namespace terrava {

namespace {

QString zeroPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Characters from..to of the text, counted from 1 as the field patterns are.
QString chars(const QString &text, int from, int to)
{
    return text.mid(from - 1, to - from + 1);
}

} // namespace

ConversionError::ConversionError(const QString &failedText)
    : quv::Error(conversionErrorText(failedText)), m_failedText(failedText)
{
}

QString conversionErrorText(const QString &failedText)
{
    return QStringLiteral("'") + failedText + QStringLiteral("' ist kein gültiger Integerwert");
}

std::optional<qint32> tryTextToNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // Magnitude kept in 64 bits; anything past the 32-bit range fails at once.
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

qint32 textToNumber(const QString &text)
{
    const std::optional<qint32> value = tryTextToNumber(text);
    if (!value)
        throw ConversionError(text);
    return *value;
}

namespace {

// One group of a group address: the number rule without a sign (a field holds digits and
// blanks only), within 0..max.
std::optional<int> groupNumber(QStringView text, int max)
{
    if (text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-')))
        return std::nullopt;
    const std::optional<qint32> value = tryTextToNumber(text);
    if (!value || *value > max)
        return std::nullopt;
    return *value;
}

} // namespace

GroupAddress textToGroupAddress(const QString &text)
{
    const bool empty = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); });
    if (empty)
        return 0;
    const auto main = groupNumber(chars(text, 1, 2), groupMaximum(FieldKind::Group, 0));
    const auto middle = groupNumber(chars(text, 4, 4), groupMaximum(FieldKind::Group, 1));
    const auto sub = groupNumber(chars(text, 6, 8), groupMaximum(FieldKind::Group, 2));
    if (!main || !middle || !sub || text.size() > 8)
        throw ConversionError(text);
    return GroupAddress((*main << 11) | (*middle << 8) | *sub);
}

QString groupAddressToText(GroupAddress value)
{
    if (value == 0)
        return QString();
    return zeroPadded((value >> 11) & 15, 2) + QLatin1Char('.') + zeroPadded((value >> 8) & 7, 2)
        + QLatin1Char('.') + zeroPadded(value & 255, 8);
}

namespace {

// A sub-field of an individual or IPv4 address: the number rule, and a value a person typed
// outside the group's range is refused rather than cut to the bits (the decoder never
// writes one).
qint32 addressPart(FieldKind kind, int group, const QString &text)
{
    const qint32 value = textToNumber(text);
    if (value < 0 || value > groupMaximum(kind, group))
        throw ConversionError(text);
    return value;
}

} // namespace

IndividualAddress textToIndividualAddress(const QString &text)
{
    const qint32 area = addressPart(FieldKind::Individual, 0, chars(text, 1, 2));
    const qint32 line = addressPart(FieldKind::Individual, 1, chars(text, 4, 5));
    const qint32 device = addressPart(FieldKind::Individual, 2, chars(text, 7, 9));
    return IndividualAddress((area << 12) | (line << 8) | device);
}

QString individualAddressToText(IndividualAddress value)
{
    return zeroPadded((value >> 12) & 15, 2) + QLatin1Char('.') + zeroPadded((value >> 8) & 15, 3)
        + QLatin1Char('.') + zeroPadded(value & 255, 3);
}

IpOctets textToIpAddress(const QString &text)
{
    IpOctets octets{};
    for (int i = 0; i < 4; ++i)
        octets[size_t(i)] = quint8(addressPart(FieldKind::Ipv4, i, chars(text, 4 * i + 1, 4 * i + 3)));
    return octets;
}

} // namespace terrava
