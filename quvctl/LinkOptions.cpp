#include "quvctl/LinkOptions.h"

namespace quvctl {

QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs)
{
    QString what = QString::fromLatin1(keyword.data(), keyword.size());
    if (!detail.isEmpty())
        what += QLatin1Char(' ') + detail;
    return QStringLiteral("%1: keine Antwort innerhalb %2 ms").arg(what).arg(intervalMs);
}

} // namespace quvctl
