#pragma once

#include "ConfigImage.h"
#include "DeviceAddress.h"
#include "GatedLink.h"

#include <array>

namespace quvctl {

struct Download {
    terrava::ConfigImage image;
    qsizetype replyLength = 0; // bytes of the reply; missing image bytes read as zero
};

// The configuration program's upload and download with one device, by the window's
// rules: replies count only from that device and while the gate is open, and the gate
// closes one interval (2000 ms) after the last datagram.
class ConfigExchange : public GatedLink {
public:
    static constexpr int kUploadPacketSize = 235;
    static constexpr int kImageOffsetInReply = 16;
    static constexpr int kFullReplyLength = kImageOffsetInReply + terrava::ConfigImage::kSize;

    explicit ConfigExchange(const LinkOptions &options) : GatedLink(options) {}

    // "QUV_DOWNLOAD_REQ", then the image of "QUV_DOWNLOAD_ACK". A device Failure naming
    // the reply that did not come in time.
    Download download(const DeviceAddress &device);

    // "QUV_PREPAR"; "QUV_UPLOAD_READY" is answered with the 235-byte upload packet,
    // "QUV_UPLOAD_ACK" with "QUV_START". Done once "QUV_START" has left.
    void upload(const DeviceAddress &device, const terrava::ConfigImage &image);

protected:
    void handleReply(const devicelink::ReceiveBuffer &buffer, const QByteArray &datagram,
                     const QHostAddress &sender) override;

private:
    enum class Mode { None, Upload, Download };
    Mode m_mode = Mode::None;
    QString m_target;
    bool m_ready = false;
    std::array<uchar, 256> m_sendBuffer{};
    Download m_download;
};

} // namespace quvctl
