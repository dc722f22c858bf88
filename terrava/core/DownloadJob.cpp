#include "terrava/core/DownloadJob.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "terrava/core/ConfigExchange.h"

namespace terrava {

DownloadJob::DownloadJob(const devicelink::DeviceAddress &device, QObject *parent) : DeviceJob(device, parent) {}

QString DownloadJob::otherStatedAddress() const
{
    // Without its address bytes a reply states nothing (they read as zero).
    constexpr int kAddressEnd = ConfigExchange::kImageOffsetInReply + ConfigImage::kIpAddressOffset + 4;
    if (m_replyLength < kAddressEnd || (m_image.dhcp() & 1) != 0)
        return QString();
    const IpOctets octets = m_image.ipAddress();
    const QHostAddress stated(quint32(octets[0]) << 24 | quint32(octets[1]) << 16 | quint32(octets[2]) << 8
                              | quint32(octets[3]));
    if (stated.isEqual(device().address, QHostAddress::TolerantConversion))
        return QString();
    return QStringLiteral("die Konfiguration nennt %1 als Adresse (DHCP aus), gefragt war %2")
        .arg(stated.toString(), device().address.toString());
}

void DownloadJob::begin(devicelink::DeviceLink &link)
{
    auto *exchange = new ConfigExchange(link);
    m_exchange.reset(exchange);
    exchange->setReplyCheck([this](const devicelink::Reply &reply) {
        if (isFinished())
            return false;
        if (!reply.is(devicelink::kQuvDownloadAck))
            return refuse(reply, replyName(reply) + QStringLiteral(" während eines Downloads"));
        if (settled())
            return refuse(reply, QStringLiteral("zweite Download-Antwort auf eine Anfrage"));
        if (reply.beforeLastSend)
            return refuse(reply, QStringLiteral("Download-Antwort, die vor der Download-Anfrage ankam"));
        return true;
    });
    connect(exchange, &ConfigExchange::imageReceived, this,
            [this](const ConfigImage &image, qsizetype length) {
                m_image = image;
                m_replyLength = length;
                const QString other = otherStatedAddress();
                if (m_statedAddressRequired && !other.isEmpty()) {
                    failOutOfOrder(other + QStringLiteral("; vielleicht antwortete ein anderes Gerät von dieser "
                                                          "Adresse aus"));
                    return;
                }
                settle(QString());
            });
    await(devicelink::kQuvDownloadAck);
    exchange->download(device().address);
}

} // namespace terrava
