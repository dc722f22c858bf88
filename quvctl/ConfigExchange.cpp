#include "ConfigExchange.h"

#include "Failure.h"
#include "Keywords.h"
#include "PacketHeader.h"

#include <cstring>

namespace quvctl {

using namespace devicelink;

Download ConfigExchange::download(const DeviceAddress &device)
{
    m_mode = Mode::Download;
    m_target = device.text;
    m_download = Download{};
    resetDone();
    gate().request();
    sendKeyword(m_target, kQuvDownloadRequest);
    const bool done = runUntilDone();
    m_mode = Mode::None;
    if (!done)
        throw Failure(ExitDevice, noAnswer(kQuvDownloadAck));
    return m_download;
}

void ConfigExchange::upload(const DeviceAddress &device, const terrava::ConfigImage &image)
{
    m_sendBuffer.fill(0);
    PacketHeader::make(kQuvUpload, 1, 1, terrava::ConfigImage::kSize).writeTo(m_sendBuffer.data());
    std::memcpy(m_sendBuffer.data() + PacketHeader::kSize, image.data(), terrava::ConfigImage::kSize);

    m_mode = Mode::Upload;
    m_target = device.text;
    m_ready = false;
    resetDone();
    gate().request();
    sendKeyword(m_target, kQuvPrepare);
    const bool done = runUntilDone();
    m_mode = Mode::None;
    if (!done)
        throw Failure(ExitDevice, noAnswer(m_ready ? kQuvUploadAck : kQuvUploadReady));
}

void ConfigExchange::handleReply(const ReceiveBuffer &buffer, const QByteArray &datagram, const QHostAddress &sender)
{
    // The window's order of tests; the keywords differ within their lengths.
    if (m_mode == Mode::Upload && replyMatches(buffer, kQuvUploadAck, sender, m_target)) {
        sendKeyword(m_target, kQuvStart);
        done();
    }
    if (m_mode == Mode::Upload && replyMatches(buffer, kQuvUploadReady, sender, m_target)) {
        // Each ready reply gets the packet, a repeated one too.
        sendPacket(m_target, m_sendBuffer.data(), kUploadPacketSize);
        m_ready = true;
    }
    if (m_mode == Mode::Download && replyMatches(buffer, kQuvDownloadAck, sender, m_target)) {
        m_download.image = terrava::ConfigImage(buffer.data() + kImageOffsetInReply);
        m_download.replyLength = datagram.size();
        done();
    }
}

} // namespace quvctl
