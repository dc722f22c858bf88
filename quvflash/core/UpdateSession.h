#pragma once

#include "devicelink/PacketHeader.h"
#include "quvflash/core/FirmwareFile.h"

#include <QHostAddress>
#include <QObject>
#include <array>
#include <functional>

namespace devicelink {
class DeviceLink;
struct Reply;
}

namespace quvflash {

// The firmware update with the selected device, stop and wait: "UPD_PREPAR"; the ready
// reply "UPD_UPLOAD_READY" is answered with block 1, each acknowledgement "UPD_UPLOAD_ACK"
// with the next block, the last one with "UPD_START". Every datagram goes to the device
// selected when the reply came. The gate closing while replies are awaited is the
// failure, unless the quiet timeout is set (after a search, and after success).
//
// Each acknowledgement moves the transfer on by one block, whatever it acknowledges. But
// an update that has seen more acknowledgements since its start than it sent blocks (one
// came while no block was under way) does not end as a success: instead of "UPD_START"
// the last acknowledgement ends it as a failure, with failureReason() saying so.
class UpdateSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockPacketSize = devicelink::PacketHeader::kSize + FirmwareFile::kBlockSize;

    // The result as the updater reports it.
    static QString succeededText() { return QStringLiteral("Update erfolgreich"); }
    static QString failedText() { return QStringLiteral("Update fehlgeschlagen"); }

    // A ready reply in the middle of a transfer starts it again from block 1; a device that
    // does so more often than this within one update has the update fail, so that a unit
    // caught in a loop cannot hold an unattended run for ever.
    static constexpr int kMaxRestarts = 3;

    UpdateSession(devicelink::DeviceLink &link, const FirmwareFile &firmware, QObject *parent = nullptr);

    // The Update command: opens the gate and sends "UPD_PREPAR". No block is under way until
    // the ready reply. Clears the quiet timeout, so that this exchange's failure is reported.
    void start(const QHostAddress &device);

    // A search is starting: the timeout that ends it is no failed update, and an
    // acknowledgement during it belongs to no transfer.
    void searchStarting();

    // A search, a closed gate or another firmware file ends the exchange: the next
    // acknowledgement sends nothing.
    void abandon() { m_underWay = false; }

    bool isUnderWay() const { return m_underWay; }
    // The block the next acknowledgement confirms.
    int acknowledgedBlock() const { return m_header.blockNumber; }
    int blockCount() const { return m_header.blockCount; }
    // The block the next acknowledgement confirms, as a silence names it: "für Block 3 von 6".
    QString awaitedBlockText() const;
    // Asked about each ready reply and acknowledgement before the session acts on it;
    // false leaves the reply alone (it is not counted either). Without it (the window)
    // every one is acted on as described above.
    using ReplyCheck = std::function<bool(const devicelink::Reply &)>;
    void setReplyCheck(ReplyCheck check) { m_check = std::move(check); }

    // Makes the next closing of the gate silent.
    bool quietTimeout() const { return m_quietTimeout; }
    // Why the last failure came: the gate closed while a reply was awaited, more
    // acknowledgements came than blocks left, or the device restarted the transfer more
    // than kMaxRestarts times. None before a failure and once the next start() is made.
    enum class FailureKind { None, Silence, TooManyAcknowledgements, TooManyRestarts };
    FailureKind failureKind() const { return m_failureKind; }
    // Why the last failure came, in words, where the gate did not close: empty otherwise.
    const QString &failureReason() const { return m_failureReason; }
    // Why the last failure came, in words: failureReason(), or the reply that did not come
    // before the gate closed ("keine Bestätigung für Block 3 von 6 innerhalb 4000 ms").
    QString failureText() const;

Q_SIGNALS:
    // The ready reply came and block 1 left; the transfer has this many blocks.
    void transferStarted(int blockCount);
    // An acknowledgement of this block came (before the next block leaves).
    void blockAcknowledged(int block);
    // "UPD_START" left after the last acknowledgement; replies are no longer awaited.
    void succeeded();
    // The gate closed while replies were awaited, the device restarted the transfer more
    // than kMaxRestarts times, or more acknowledgements came than blocks left
    // (failureReason() then says so).
    void failed();

private:
    void reply(const devicelink::Reply &reply);
    void gateClosed(bool wasAwaiting);
    void requireFirmware() const;
    void sendBlock(const QHostAddress &to);
    // The transfer is over: no reply awaited any more, and the gate's close is no failure.
    void stopTransfer();
    // stopTransfer(), then the failure with its kind and reason.
    void failTransfer(FailureKind kind, const QString &reason);

    devicelink::DeviceLink &m_link;
    const FirmwareFile &m_firmware;
    devicelink::PacketHeader m_header;
    std::array<uchar, kBlockPacketSize> m_packet{};
    bool m_quietTimeout = false;
    bool m_underWay = false;
    int m_readyReplies = 0; // since start()
    bool m_gaveUp = false;
    QString m_failureReason;
    FailureKind m_failureKind = FailureKind::None;
    int m_acknowledgements = 0; // since start()
    int m_blocksSent = 0;       // since start()
    ReplyCheck m_check;
};

} // namespace quvflash
