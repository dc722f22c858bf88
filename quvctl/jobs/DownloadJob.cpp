#include "quvctl/jobs/DownloadJob.h"

#include "devicelink/Keywords.h"
#include "terrava/core/ConfigExchange.h"

namespace quvctl {

DownloadJob::DownloadJob(const DeviceAddress &device, QObject *parent) : DeviceJob(device, parent) {}

void DownloadJob::begin(devicelink::DeviceLink &link)
{
    auto *exchange = new terrava::ConfigExchange(link);
    m_exchange.reset(exchange);
    connect(exchange, &terrava::ConfigExchange::imageReceived, this,
            [this](const terrava::ConfigImage &image, qsizetype length) {
                if (isFinished())
                    return;
                m_image = image;
                m_replyLength = length;
                succeed(QString());
            });
    await(devicelink::kQuvDownloadAck);
    exchange->download(device().address);
}

} // namespace quvctl
