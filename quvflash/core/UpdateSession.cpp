#include "quvflash/core/UpdateSession.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "devicelink/SilenceTexts.h"

namespace quvflash {

using namespace devicelink;

UpdateSession::UpdateSession(DeviceLink &link, const FirmwareFile &firmware, QObject *parent)
    : QObject(parent), m_link(link), m_firmware(firmware)
{
    m_link.addReplyHandler(this, [this](const Reply &r) { reply(r); });
    connect(&m_link, &DeviceLink::gateClosed, this, &UpdateSession::gateClosed);
}

void UpdateSession::start(const QHostAddress &device)
{
    m_link.gate().request();
    m_underWay = false;
    m_readyReplies = 0;
    m_acknowledgements = 0;
    m_blocksSent = 0;
    m_gaveUp = false;
    m_failureReason.clear();
    m_failureKind = FailureKind::None;
    // A quiet timeout left over from a search would swallow the failure of this transfer.
    m_quietTimeout = false;
    m_link.endpoint().sendKeyword(device, kUpdPrepare);
}

QString UpdateSession::failureText() const
{
    if (!m_failureReason.isEmpty())
        return m_failureReason;
    const int interval = m_link.gate().interval();
    if (m_readyReplies == 0)
        return devicelink::noAnswerText(kUpdUploadReady, QString(), interval);
    return devicelink::noAnswerText(kUpdUploadAck, awaitedBlockText(), interval);
}

QString UpdateSession::awaitedBlockText() const
{
    return QStringLiteral("für Block %1 von %2").arg(m_header.blockNumber).arg(m_header.blockCount);
}

void UpdateSession::searchStarting()
{
    m_quietTimeout = true;
    abandon();
}

void UpdateSession::requireFirmware() const
{
    if (!m_firmware.isLoaded())
        throw quv::Error(QStringLiteral("Keine Firmware geladen"));
}

void UpdateSession::reply(const Reply &reply)
{
    // The acknowledgement is looked at before the ready reply.
    const bool mine = reply.is(kUpdUploadAck) || reply.is(kUpdUploadReady);
    if (mine && m_check && !m_check(reply))
        return;
    if (reply.is(kUpdUploadAck)) {
        // Without firmware a reply has nothing to act on: its handling ends here.
        requireFirmware();
        ++m_acknowledgements;
        if (m_underWay) {
            Q_EMIT blockAcknowledged(m_header.blockNumber);
            if (m_header.blockNumber >= m_header.blockCount && m_acknowledgements > m_blocksSent) {
                failTransfer(FailureKind::TooManyAcknowledgements,
                             QStringLiteral("Antwort außer der Reihe von %1: %2 Block-Bestätigungen auf %3 "
                                            "gesendete Blöcke; Startbefehl nicht gesendet")
                                 .arg(reply.sender.toString())
                                 .arg(m_acknowledgements)
                                 .arg(m_blocksSent));
            } else if (m_header.blockNumber >= m_header.blockCount) {
                m_link.endpoint().sendKeyword(reply.selected, kUpdStart);
                stopTransfer();
                Q_EMIT succeeded();
            } else {
                ++m_header.blockNumber;
                sendBlock(reply.selected);
            }
        }
    }
    if (reply.is(kUpdUploadReady)) {
        if (m_gaveUp)
            return;
        // Also in the middle of a transfer: it starts again from block 1, a bounded number
        // of times.
        requireFirmware();
        if (++m_readyReplies > kMaxRestarts + 1) {
            m_gaveUp = true;
            failTransfer(FailureKind::TooManyRestarts,
                         QStringLiteral("das Gerät meldete sich %1-mal von vorn bereit und begann die "
                                        "Übertragung neu; nach %2 Neubeginnen abgebrochen")
                             .arg(m_readyReplies)
                             .arg(kMaxRestarts));
            return;
        }
        const int count = m_firmware.blockCount();
        // Loading refuses every other count; nothing outside 1 to 255 is ever sent.
        if (count < 1 || count > FirmwareFile::kMaxBlocks)
            throw quv::Error(FirmwareFile::invalidFileText());
        m_packet.fill(0);
        m_header = PacketHeader::make(kUpdUpload, 1, quint8(count), FirmwareFile::kBlockSize);
        m_underWay = true;
        sendBlock(reply.selected);
        Q_EMIT transferStarted(count);
    }
}

void UpdateSession::sendBlock(const QHostAddress &to)
{
    m_header.writeTo(m_packet.data());
    m_firmware.copyBlock(m_header.blockNumber, m_packet.data() + PacketHeader::kSize);
    m_link.endpoint().sendPacket(to, m_packet.data(), kBlockPacketSize);
    ++m_blocksSent;
}

void UpdateSession::stopTransfer()
{
    m_underWay = false;
    m_quietTimeout = true;
    m_link.gate().setAwaitingReply(false);
}

void UpdateSession::failTransfer(FailureKind kind, const QString &reason)
{
    stopTransfer();
    m_failureKind = kind;
    m_failureReason = reason;
    Q_EMIT failed();
}

void UpdateSession::gateClosed(bool wasAwaiting)
{
    abandon();
    if (m_quietTimeout)
        m_quietTimeout = false;
    else if (wasAwaiting) {
        m_failureKind = FailureKind::Silence;
        Q_EMIT failed();
    }
}

} // namespace quvflash
