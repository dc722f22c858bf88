#include "quvflash/core/FlashJob.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "quvflash/core/UpdateSession.h"

#include <QTimer>

namespace quvflash {

FlashJob::FlashJob(const devicelink::DeviceAddress &device, const FirmwareFile &firmware, int retries, QObject *parent)
    : DeviceJob(device, parent), m_firmware(firmware), m_retries(retries)
{
}

FlashJob::~FlashJob() = default;

void FlashJob::begin(devicelink::DeviceLink &link)
{
    m_session = new UpdateSession(link, m_firmware);
    m_exchange.reset(m_session);
    m_session->setReplyCheck([this](const devicelink::Reply &reply) { return admit(reply); });
    connect(m_session, &UpdateSession::transferStarted, this, [this](int count) {
        m_blocks = count;
        m_underWay = true;
        Q_EMIT progress(0, count);
    });
    connect(m_session, &UpdateSession::blockAcknowledged, this,
            [this](int block) { Q_EMIT progress(block, m_blocks); });
    // Failures other than silence; silence is the job's own gate's. The session's own
    // count of acknowledgements is a check of the transfer, not a reply the job refused.
    connect(m_session, &UpdateSession::failed, this, [this] {
        if (m_session->failureKind() != UpdateSession::FailureKind::Silence)
            fail(m_session->failureReason(), Result::Kind::CheckFailed);
    });
    connect(m_session, &UpdateSession::succeeded, this, [this] {
        m_underWay = false;
        settle(UpdateSession::succeededText());
    });
    startTry();
}

bool FlashJob::admit(const devicelink::Reply &reply)
{
    if (isFinished())
        return false;
    const bool ack = reply.is(devicelink::kUpdUploadAck);
    if (settled())
        return refuse(reply, ack ? QStringLiteral("eine Block-Bestätigung mehr, als Blöcke gesendet wurden (%1)")
                                       .arg(m_blocks)
                                 : QStringLiteral("Update-Bereitschaft nach dem letzten Block"));
    if (!ack) {
        // A ready reply within the transfer is the device starting anew, unless it came in
        // before the block sent last: then it is a copy of the first.
        if (reply.beforeLastSend)
            return refuse(reply, m_underWay ? QStringLiteral("zweite Update-Bereitschaft auf eine Anfrage")
                                            : QStringLiteral("Update-Bereitschaft, die vor der Anfrage ankam"));
        return true;
    }
    if (!m_underWay)
        return refuse(reply, QStringLiteral("Block-Bestätigung, während kein Block aussteht"));
    if (reply.beforeLastSend)
        return refuse(reply, QStringLiteral("Block-Bestätigung, die ankam, bevor Block %1 gesendet war (eine Kopie "
                                            "der vorigen?)")
                                 .arg(m_session->acknowledgedBlock()));
    return true;
}

void FlashJob::startTry()
{
    ++m_try;
    m_underWay = false;
    m_tryClock.start();
    m_session->start(device().address);
}

void FlashJob::fellSilent()
{
    if (!m_underWay) {
        await(devicelink::kUpdUploadReady);
        fail(silenceText(), Result::Kind::FellSilent);
        return;
    }
    // The block the next acknowledgement would have confirmed.
    await(devicelink::kUpdUploadAck, m_session->awaitedBlockText());
    if (m_try > m_retries) {
        fail(silenceText(), Result::Kind::FellSilent);
        return;
    }
    Q_EMIT tryFailed(failureText(silenceText()), m_tryClock.elapsed());
    // The next try once the session has seen its gate close too.
    m_underWay = false;
    QTimer::singleShot(0, this, [this] {
        if (isFinished() || !m_session)
            return;
        try {
            startTry();
        } catch (const quv::Error &e) {
            fail(e.text(), Result::Kind::SendRefused);
        }
    });
}

QString FlashJob::failureText(const QString &reason) const
{
    return UpdateSession::failedText() + QStringLiteral(": ") + reason;
}

} // namespace quvflash
