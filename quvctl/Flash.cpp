#include "Flash.h"

#include "Error.h"
#include "Keywords.h"

#include <QElapsedTimer>

namespace quvctl {

using namespace devicelink;

namespace {
const QString kSuccess = QStringLiteral("Update erfolgreich");
const QString kFailure = QStringLiteral("Update fehlgeschlagen");
} // namespace

Flash::Flash(const LinkOptions &options, const quvflash::FirmwareFile &firmware)
    : GatedLink(options), m_transfer(firmware, endpoint())
{
}

FlashResult Flash::flash(const DeviceAddress &device, const Progress &progress)
{
    QElapsedTimer clock;
    clock.start();
    m_target = device.text;
    m_progress = progress;
    m_count = 0;
    resetDone();
    // Each device is an exchange of its own: its wait starts with a full interval,
    // whatever the datagrams of the one before left on the timer.
    gate().close();
    gate().request();

    FlashResult result;
    try {
        m_transfer.start(m_target);
        if (runUntilDone()) {
            result.ok = true;
            result.text = kSuccess;
        } else if (!m_transfer.isUnderWay()) {
            result.text = kFailure + QStringLiteral(": ") + noAnswer(kUpdUploadReady);
        } else {
            result.text = kFailure + QStringLiteral(": ")
                + noAnswer(kUpdUploadAck,
                           QStringLiteral("für Block %1 von %2").arg(m_transfer.acknowledgedBlock()).arg(m_count));
        }
    } catch (const quv::Error &e) {
        result.text = kFailure + QStringLiteral(": ") + e.text();
    }
    m_transfer.abandon();
    m_progress = {};
    result.blocks = m_count;
    result.elapsedMs = clock.elapsed();
    return result;
}

void Flash::handleReply(const ReceiveBuffer &buffer, const QByteArray &, const QHostAddress &sender)
{
    // The updater's order of tests: acknowledgement, then ready reply.
    if (replyMatches(buffer, kUpdUploadAck, sender, m_target) && m_transfer.isUnderWay()) {
        const int acknowledged = m_transfer.acknowledgedBlock();
        if (m_progress)
            m_progress(acknowledged, m_count);
        if (m_transfer.advance(m_target))
            done();
    }
    if (replyMatches(buffer, kUpdUploadReady, sender, m_target)) {
        m_count = m_transfer.ready(m_target);
        if (m_progress)
            m_progress(0, m_count);
    }
}

} // namespace quvctl
