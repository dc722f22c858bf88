#include "common/DottedQuad.h"

#include <QtEndian>

namespace quv {

std::optional<QHostAddress> parseDottedQuad(QStringView text)
{
    quint32 address = 0;
    int groups = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (groups < 4) {
        int value = 0;
        int digits = 0;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            value = value * 10 + (text[i].unicode() - '0');
            if (value > 255)
                return std::nullopt;
            ++digits;
            ++i;
        }
        if (digits == 0)
            return std::nullopt;
        address = (address << 8) | quint32(value);
        ++groups;
        if (groups < 4) {
            if (i >= n || text[i] != QLatin1Char('.'))
                return std::nullopt;
            ++i;
        }
    }
    if (i != n)
        return std::nullopt;
    return QHostAddress(address);
}

QString dottedQuadText(const std::array<quint8, 4> &octets)
{
    QString text;
    text.reserve(15);
    for (size_t i = 0; i < octets.size(); ++i) {
        if (i != 0)
            text += QLatin1Char('.');
        text += QStringLiteral("%1").arg(int(octets[i]), 3, 10, QLatin1Char('0'));
    }
    return text;
}

QString dottedQuadText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return QString();
    std::array<quint8, 4> octets;
    qToBigEndian(v4, octets.data());
    return dottedQuadText(octets);
}

} // namespace quv
