#include "common/DottedQuad.h"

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

} // namespace quv
