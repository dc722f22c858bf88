/*
 * Carries the loaded firmware to a device one block at a time, where each reply releases the next
 * packet. start() asks the device to prepare, ready() fills the header and sends block 1, and
 * advance() sends one further block per acknowledgement. The header's block number is the only
 * record of progress, and m_underWay says whether it may still move.
 */
#include "FirmwareTransfer.h"

#include "Endpoint.h"
#include "Error.h"
#include "Keywords.h"

namespace quvflash {

FirmwareTransfer::FirmwareTransfer(const FirmwareFile &firmware, devicelink::Endpoint &endpoint)
    : m_firmware(firmware), m_endpoint(endpoint)
{
}

void FirmwareTransfer::start(const QString &target)
{
    m_underWay = false;
    // A quiet timeout left over from a search would swallow the failure of this transfer.
    m_quietTimeout = false;
    m_endpoint.sendKeyword(target, devicelink::kUpdPrepare);
}

void FirmwareTransfer::requireFirmware() const
{
    if (!m_firmware.isLoaded())
        throw quv::Error(QStringLiteral("Keine Firmware geladen"));
}

int FirmwareTransfer::ready(const QString &target)
{
    requireFirmware();
    const int count = m_firmware.blockCount();
    // Loading refuses every other count; nothing outside 1 to 255 is ever sent.
    if (count < 1 || count > FirmwareFile::kMaxBlocks)
        throw quv::Error(QStringLiteral("Ungültige Firmwaredatei"));
    m_packet.fill(0);
    m_header = devicelink::PacketHeader::make(devicelink::kUpdUpload, 1, quint8(count), FirmwareFile::kBlockSize);
    m_underWay = true;
    sendBlock(target);
    return count;
}

bool FirmwareTransfer::advance(const QString &target)
{
    requireFirmware();
    if (!m_underWay)
        return false;
    // Tested before the increment, so the number never passes the count. With 3 blocks, the first
    // two acknowledgements send blocks 2 and 3, and the third finds 3 >= 3 and sends the start
    // keyword.
    if (m_header.blockNumber >= m_header.blockCount) {
        m_endpoint.sendKeyword(target, devicelink::kUpdStart);
        m_underWay = false;
        m_quietTimeout = true;
        return true;
    }
    ++m_header.blockNumber;
    sendBlock(target);
    return false;
}

void FirmwareTransfer::sendBlock(const QString &target)
{
    m_header.writeTo(m_packet.data());
    m_firmware.copyBlock(m_header.blockNumber, m_packet.data() + devicelink::PacketHeader::kSize);
    m_endpoint.sendPacket(target, m_packet.data(), kBlockPacketSize);
}

} // namespace quvflash
