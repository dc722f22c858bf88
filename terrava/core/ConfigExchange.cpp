#include "terrava/core/ConfigExchange.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "devicelink/PacketHeader.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SearchResponse.h"
#include "common/DottedQuad.h"

#include <cstring>

namespace terrava {

using namespace devicelink;

ConfigExchange::ConfigExchange(DeviceLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    m_link.addReplyHandler(this, [this](const Reply &r) { reply(r); });
}

bool ConfigExchange::upload(const ConfigImage &image, const QHostAddress &device, const QString &windowAddressText,
                            bool dhcp, const IpChangeDecision &decide)
{
    m_sendBuffer.fill(0);
    PacketHeader::make(kQuvUpload, 1, 1, ConfigImage::kSize).writeTo(m_sendBuffer.data());
    std::memcpy(m_sendBuffer.data() + PacketHeader::kSize, image.data(), ConfigImage::kSize);

    // A text comparison: an address written with blanks for leading zeros differs from the
    // device's three-digit form and so is asked about too.
    if (windowAddressText != quv::dottedQuadText(device) && !dhcp) {
        if (!decide || !decide())
            return false;
    }
    m_link.gate().request();
    m_link.endpoint().sendKeyword(device, kQuvPrepare);
    return true;
}

void ConfigExchange::download(const QHostAddress &device)
{
    m_link.gate().request();
    m_link.endpoint().sendKeyword(device, kQuvDownloadRequest);
}

void ConfigExchange::reply(const Reply &reply)
{
    const bool mine = reply.is(kQuvUploadAck) || reply.is(kQuvUploadReady) || reply.is(kQuvDownloadAck);
    if (mine && m_check && !m_check(reply))
        return;
    if (reply.is(kQuvUploadAck)) {
        m_link.endpoint().sendKeyword(reply.selected, kQuvStart);
        Q_EMIT startSent();
    }
    if (reply.is(kQuvUploadReady)) {
        m_link.endpoint().sendPacket(reply.selected, m_sendBuffer.data(), kUploadPacketSize);
        Q_EMIT packetSent();
    }
    if (reply.is(kQuvDownloadAck))
        Q_EMIT imageReceived(ConfigImage(reply.buffer.data() + kImageOffsetInReply), reply.length);
}

} // namespace terrava
