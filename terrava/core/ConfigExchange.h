#pragma once

#include "terrava/core/ConfigImage.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

namespace devicelink {
class DeviceLink;
struct Reply;
}

namespace terrava {

// The configuration upload and download with the selected device.
//
// Upload: "QUV_PREPAR"; every "QUV_UPLOAD_READY" is answered with the 235-byte upload
// packet, every "QUV_UPLOAD_ACK" with "QUV_START". Download: "QUV_DOWNLOAD_REQ"; every
// "QUV_DOWNLOAD_ACK" carries an image. Each reply from the selected device is acted on
// whenever it comes while the gate is open, in any order and as often as it comes, and is
// answered to the device selected at that moment: the exchange keeps no state beyond the
// gate and the last packet built.
class ConfigExchange : public QObject {
    Q_OBJECT
public:
    static constexpr int kSendBufferSize = 256;
    static constexpr int kUploadPacketSize = 235;
    static constexpr int kImageOffsetInReply = 16;
    static constexpr int kFullReplyLength = kImageOffsetInReply + ConfigImage::kSize;

    // Asked before an upload that would change the device's address; true to go on.
    using IpChangeDecision = std::function<bool()>;

    explicit ConfigExchange(devicelink::DeviceLink &link, QObject *parent = nullptr);

    // Builds the upload packet from the image. When the window's address text differs,
    // character by character, from the device's address text ("192.168.001.250") and DHCP
    // is off, asks the decision: no leaves the gate as it was and sends nothing (the packet
    // stays built). Otherwise opens the gate and sends "QUV_PREPAR". Returns whether it was sent.
    bool upload(const ConfigImage &image, const QHostAddress &device, const QString &windowAddressText, bool dhcp,
                const IpChangeDecision &decide);

    // Opens the gate and sends "QUV_DOWNLOAD_REQ".
    void download(const QHostAddress &device);

    // Asked about each reply the exchange would act on, before it acts; false leaves the
    // reply alone. Without it (a window) every reply is acted on as described above.
    using ReplyCheck = std::function<bool(const devicelink::Reply &)>;
    void setReplyCheck(ReplyCheck check) { m_check = std::move(check); }

    // The packet the next ready reply sends (235 zero bytes before the first upload).
    const std::array<uchar, kSendBufferSize> &sendBuffer() const { return m_sendBuffer; }

Q_SIGNALS:
    // A download reply: the image read from offset 16 (bytes the reply lacks read as zero)
    // and the reply's length.
    void imageReceived(const terrava::ConfigImage &image, qsizetype replyLength);
    // The upload packet left in answer to a ready reply.
    void packetSent();
    // "QUV_START" left in answer to an acknowledgement: the upload is complete.
    void startSent();

private:
    void reply(const devicelink::Reply &reply);

    devicelink::DeviceLink &m_link;
    std::array<uchar, kSendBufferSize> m_sendBuffer{};
    ReplyCheck m_check;
};

} // namespace terrava
