#include "quvctl/LinkOptions.h"

#include "devicelink/SilenceTexts.h"

namespace quvctl {

QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs)
{
    return devicelink::noAnswerText(keyword, detail, intervalMs);
}

} // namespace quvctl
