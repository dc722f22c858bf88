#pragma once

#include "quvctl/jobs/DeviceJob.h"
#include "terrava/core/ConfigImage.h"

namespace quvctl {

// "QUV_DOWNLOAD_REQ" and the image of the reply "QUV_DOWNLOAD_ACK", through the
// configuration program's exchange.
class DownloadJob : public DeviceJob {
    Q_OBJECT
public:
    explicit DownloadJob(const DeviceAddress &device, QObject *parent = nullptr);

    // Once finished with success: the image (bytes the reply lacks read as zero) and the
    // reply's length.
    const terrava::ConfigImage &image() const { return m_image; }
    qsizetype replyLength() const { return m_replyLength; }

protected:
    void begin(devicelink::DeviceLink &link) override;

private:
    terrava::ConfigImage m_image;
    qsizetype m_replyLength = 0;
};

} // namespace quvctl
