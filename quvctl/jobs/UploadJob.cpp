#include "quvctl/jobs/UploadJob.h"

#include "devicelink/Keywords.h"
#include "quvctl/ConfigDiff.h"
#include "terrava/core/ConfigExchange.h"

namespace quvctl {

UploadJob::UploadJob(const DeviceAddress &device, const terrava::ConfigImage &image,
                     const terrava::WindowValues &fields, bool changeIp, bool verify, QObject *parent)
    : DeviceJob(device, parent), m_image(image), m_fields(fields), m_changeIp(changeIp), m_verify(verify)
{
}

void UploadJob::begin(devicelink::DeviceLink &link)
{
    auto *exchange = new terrava::ConfigExchange(link);
    m_exchange.reset(exchange);
    connect(exchange, &terrava::ConfigExchange::packetSent, this, [this] {
        if (m_phase == Phase::Upload)
            await(devicelink::kQuvUploadAck);
    });
    connect(exchange, &terrava::ConfigExchange::startSent, this, [this, exchange] {
        if (isFinished() || m_phase != Phase::Upload)
            return;
        Q_EMIT uploaded();
        if (!m_verify) {
            succeed(QString());
            return;
        }
        m_phase = Phase::Verify;
        await(devicelink::kQuvDownloadAck);
        exchange->download(device().address);
    });
    connect(exchange, &terrava::ConfigExchange::imageReceived, this,
            [this](const terrava::ConfigImage &image, qsizetype) {
                if (isFinished() || m_phase != Phase::Verify)
                    return;
                m_differing = differingOffsets(m_image, image);
                if (m_differing.isEmpty())
                    succeed(QString());
                else
                    fail(QStringLiteral("Prüfung fehlgeschlagen: %1 Bytes weichen ab: %2")
                             .arg(m_differing.size())
                             .arg(describeOffsets(m_differing)));
            });
    await(devicelink::kQuvUploadReady);
    const bool changeIp = m_changeIp;
    const bool sent = exchange->upload(m_image, device().address, m_fields.ipAddress, m_fields.dhcp,
                                       [changeIp] { return changeIp; });
    if (!sent) {
        m_ipChangeRefused = true;
        fail(QString(), ExitUsage);
    }
}

} // namespace quvctl
