#pragma once

#include "FirmwareFile.h"
#include "PacketHeader.h"

#include <QString>
#include <array>

namespace devicelink {
class Endpoint;
}

namespace quvflash {

// The stop-and-wait firmware transfer: "UPD_PREPAR", then one block packet per reply
// of the device, "UPD_START" after the last acknowledgement. Every datagram goes to the
// target given at that moment, so the transfer follows the device list's selection.
class FirmwareTransfer {
public:
    static constexpr int kPacketBufferSize = 1051;
    static constexpr int kBlockPacketSize = devicelink::PacketHeader::kSize + FirmwareFile::kBlockSize;

    FirmwareTransfer(const FirmwareFile &firmware, devicelink::Endpoint &endpoint);

    // The Update command: a new exchange that has no block under way until its ready reply.
    void start(const QString &target);

    // Ready reply: clears the packet buffer and sends block 1 of the loaded firmware,
    // also in the middle of a transfer. Returns the block count. Raises quv::Error when
    // no firmware is loaded.
    int ready(const QString &target);

    // Raises quv::Error while no firmware is loaded: a reply then has nothing to act on.
    void requireFirmware() const;

    // Whether an acknowledgement belongs to a block of this exchange. Before the ready
    // reply, after the last block and once abandoned it belongs to none and must not
    // move the transfer on.
    bool isUnderWay() const { return m_underWay; }
    // The block the next acknowledgement confirms.
    int acknowledgedBlock() const { return m_header.blockNumber; }
    // After an acknowledgement: sends the next block, or "UPD_START" after the last one
    // (then sets QuietTimeout and returns true).
    bool advance(const QString &target);

    // A search, a closed gate or another firmware file ends the exchange.
    void abandon() { m_underWay = false; }

    // Makes the next inactivity timeout silent.
    bool QuietTimeout() const { return m_quietTimeout; }
    void setQuietTimeout(bool quiet) { m_quietTimeout = quiet; }

    const devicelink::PacketHeader &header() const { return m_header; }

private:
    void sendBlock(const QString &target);

    const FirmwareFile &m_firmware;
    devicelink::Endpoint &m_endpoint;
    devicelink::PacketHeader m_header;
    std::array<uchar, kPacketBufferSize> m_packet{};
    bool m_quietTimeout = false;
    bool m_underWay = false;
};

} // namespace quvflash
