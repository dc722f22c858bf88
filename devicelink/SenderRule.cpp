#include "devicelink/SenderRule.h"

#include "devicelink/Keywords.h"
#include "devicelink/ReceiveBuffer.h"

namespace devicelink {

bool isFromSelectedDevice(const QHostAddress &sender, const QHostAddress &selected)
{
    bool selectedOk = false;
    const quint32 selectedV4 = selected.toIPv4Address(&selectedOk);
    bool senderOk = false;
    const quint32 senderV4 = sender.toIPv4Address(&senderOk);
    return selectedOk && senderOk && senderV4 == selectedV4;
}

bool replyMatches(const ReceiveBuffer &buffer, QByteArrayView keyword, const QHostAddress &sender,
                  const QHostAddress &selected)
{
    if (!buffer.startsWith(keyword))
        return false;
    if (keyword == kQuvSearchResponse || keyword == kUpdSearchResponse)
        return true;
    return isFromSelectedDevice(sender, selected);
}

} // namespace devicelink
