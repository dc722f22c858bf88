#include "devicelink/jobs/DeviceJob.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "devicelink/SilenceTexts.h"

namespace devicelink {

DeviceJob::DeviceJob(const DeviceAddress &device, QObject *parent) : QObject(parent), m_device(device) {}

DeviceJob::~DeviceJob() = default;

void DeviceJob::start(devicelink::DeviceLink &link)
{
    m_link = &link;
    m_started = true;
    m_clock.start();
    link.setReplyErrorHandler([this](const QString &text) { fail(text, Result::Kind::SendRefused); });
    connect(&link, &devicelink::DeviceLink::gateClosed, this, [this] {
        if (m_finished)
            return;
        if (m_settled) {
            succeed(m_settledText);
            return;
        }
        fellSilent();
    });
    try {
        begin(link);
    } catch (const quv::Error &e) {
        fail(e.text(), Result::Kind::SendRefused);
    }
}

void DeviceJob::release()
{
    m_exchange.reset();
    if (m_link) {
        m_link->setReplyErrorHandler({});
        disconnect(m_link, nullptr, this, nullptr);
        m_link = nullptr;
    }
}

void DeviceJob::fellSilent()
{
    fail(silenceText(), Result::Kind::FellSilent);
}

void DeviceJob::await(QByteArrayView keyword, const QString &detail)
{
    m_awaited = keyword;
    m_awaitedDetail = detail;
}

QString DeviceJob::silenceText() const
{
    return devicelink::noAnswerText(m_awaited, m_awaitedDetail, intervalMs());
}

int DeviceJob::intervalMs() const
{
    return m_link ? m_link->gate().interval() : 0;
}

void DeviceJob::succeed(const QString &text)
{
    end(Result::Kind::Done, text);
}

void DeviceJob::fail(const QString &text, Result::Kind kind)
{
    end(kind, text);
}

bool DeviceJob::refuse(const devicelink::Reply &reply, const QString &what)
{
    failOutOfOrder(QStringLiteral("Antwort außer der Reihe von %1: %2").arg(reply.sender.toString(), what));
    return false;
}

void DeviceJob::failOutOfOrder(const QString &text)
{
    if (m_finished)
        return;
    fail(text, Result::Kind::OutOfOrder);
}

QString DeviceJob::replyName(const devicelink::Reply &reply)
{
    using namespace devicelink;
    if (reply.is(kQuvUploadReady))
        return QStringLiteral("Upload-Bereitschaft");
    if (reply.is(kQuvUploadAck))
        return QStringLiteral("Upload-Bestätigung");
    if (reply.is(kQuvDownloadAck))
        return QStringLiteral("Download-Antwort");
    if (reply.is(kUpdUploadReady))
        return QStringLiteral("Update-Bereitschaft");
    if (reply.is(kUpdUploadAck))
        return QStringLiteral("Block-Bestätigung");
    return QStringLiteral("Antwort");
}

void DeviceJob::settle(const QString &text)
{
    m_settled = true;
    m_settledText = text;
    // The exchange may have stopped awaiting replies: this job still looks at each one
    // until the gate closes.
    if (m_link) {
        m_link->gate().setAwaitingReply(true);
        m_link->gate().start();
    }
    Q_EMIT listening();
}

void DeviceJob::endListening()
{
    if (m_settled)
        succeed(m_settledText);
}

void DeviceJob::cancel()
{
    if (m_finished)
        return;
    if (m_settled) {
        succeed(m_settledText);
        return;
    }
    // Every exchange sends only in answer to a reply its check let through, and no check
    // lets one through once the job has finished; the gate closes no more either.
    if (m_link)
        m_link->gate().stop();
    if (!m_clock.isValid())
        m_clock.start();
    fail(m_started ? QStringLiteral("abgebrochen") : QStringLiteral("abgebrochen, bevor etwas gesendet wurde"),
         Result::Kind::Cancelled);
}

void DeviceJob::end(Result::Kind kind, const QString &text)
{
    if (m_finished)
        return;
    m_finished = true;
    const bool ok = kind == Result::Kind::Done;
    m_result.kind = kind;
    m_result.text = ok ? text : failureText(text);
    // A unit heard from elsewhere may be the one that looked silent or answered wrong.
    const bool heardFrom = kind == Result::Kind::FellSilent || kind == Result::Kind::OutOfOrder
        || kind == Result::Kind::CheckFailed;
    if (heardFrom && m_otherSenders) {
        QStringList senders;
        for (const QHostAddress &sender : m_otherSenders())
            senders << sender.toString();
        if (!senders.isEmpty())
            m_result.text += QStringLiteral("; Antworten kamen von %1").arg(senders.join(QStringLiteral(", ")));
    }
    if ((kind == Result::Kind::FellSilent || kind == Result::Kind::SendRefused) && !m_silenceNote.isEmpty())
        m_result.text += QStringLiteral("; ") + m_silenceNote;
    m_result.elapsedMs = m_clock.elapsed();
    Q_EMIT finished();
}

} // namespace devicelink
