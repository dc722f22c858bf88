#include "terrava/core/UploadJob.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "terrava/core/ImageOffsets.h"
#include "terrava/core/ConfigExchange.h"

namespace terrava {

UploadJob::UploadJob(const devicelink::DeviceAddress &device, const ConfigImage &image,
                     const WindowValues &fields, bool changeIp, bool verify, QObject *parent)
    : DeviceJob(device, parent), m_image(image), m_fields(fields), m_changeIp(changeIp), m_verify(verify)
{
}

bool UploadJob::admit(const devicelink::Reply &reply)
{
    using namespace devicelink;
    if (isFinished())
        return false;
    if (settled())
        return refuse(reply, replyName(reply) + QStringLiteral(" nach dem Ende der Übertragung"));
    const bool ready = reply.is(kQuvUploadReady);
    const bool ack = reply.is(kQuvUploadAck);
    if (m_phase == Phase::Verify) {
        if (ready || ack)
            return refuse(reply, QStringLiteral("zweite %1 während der Prüfung").arg(replyName(reply)));
        if (reply.beforeLastSend)
            return refuse(reply, QStringLiteral("Download-Antwort, die vor der Download-Anfrage ankam"));
        return true;
    }
    if (reply.is(kQuvDownloadAck))
        return refuse(reply, QStringLiteral("Download-Antwort ohne Download-Anfrage"));
    if (ready) {
        if (m_packetSent)
            return refuse(reply, QStringLiteral("zweite Upload-Bereitschaft auf eine Anfrage"));
        if (reply.beforeLastSend)
            return refuse(reply, QStringLiteral("Upload-Bereitschaft, die vor der Anfrage ankam"));
        return true;
    }
    if (!m_packetSent || reply.beforeLastSend)
        return refuse(reply, QStringLiteral("Upload-Bestätigung, bevor das Konfigurationspaket gesendet war"));
    return true;
}

void UploadJob::begin(devicelink::DeviceLink &link)
{
    auto *exchange = new ConfigExchange(link);
    m_exchange.reset(exchange);
    exchange->setReplyCheck([this](const devicelink::Reply &reply) { return admit(reply); });
    connect(exchange, &ConfigExchange::packetSent, this, [this] {
        m_packetSent = true;
        await(devicelink::kQuvUploadAck);
    });
    connect(exchange, &ConfigExchange::startSent, this, [this, exchange] {
        Q_EMIT uploaded();
        if (!m_verify) {
            settle(QString());
            return;
        }
        m_phase = Phase::Verify;
        await(devicelink::kQuvDownloadAck);
        exchange->download(device().address);
    });
    connect(exchange, &ConfigExchange::imageReceived, this,
            [this](const ConfigImage &image, qsizetype length) {
                m_checkFailed = true;
                // Bytes the reply lacks read as zero and might match a zero in the file.
                if (length < ConfigExchange::kFullReplyLength) {
                    fail(QStringLiteral("Prüfung fehlgeschlagen: unvollständige Antwort, %1 Bytes").arg(length),
                         Result::Kind::CheckFailed);
                    return;
                }
                m_differing = differingOffsets(m_image, image);
                if (!m_differing.isEmpty()) {
                    fail(QStringLiteral("Prüfung fehlgeschlagen: %1 Bytes weichen ab: %2")
                             .arg(m_differing.size())
                             .arg(describeOffsets(m_differing)),
                         Result::Kind::CheckFailed);
                    return;
                }
                m_checkFailed = false;
                settle(QString());
            });
    await(devicelink::kQuvUploadReady);
    const bool changeIp = m_changeIp;
    const bool sent = exchange->upload(m_image, device().address, m_fields.ipAddress, m_fields.dhcp,
                                       [changeIp] { return changeIp; });
    if (!sent) {
        m_ipChangeRefused = true;
        fail(QStringLiteral("die Konfiguration setzt die IP-Adresse %1 (DHCP aus), die Änderung ist nicht bestätigt; "
                            "es wurde nichts gesendet")
                 .arg(m_fields.ipAddress),
             Result::Kind::Unconfirmed);
    }
}

} // namespace terrava
