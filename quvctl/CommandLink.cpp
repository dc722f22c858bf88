#include "quvctl/CommandLink.h"

#include "quvctl/Failure.h"

#include <QEventLoop>

namespace quvctl {

CommandLink::CommandLink(const LinkOptions &options) : m_link(options.intervalMs, options.settings)
{
    m_link.setSelection([this] { return m_device; });
    m_link.setReplyErrorHandler([this](const QString &text) {
        m_replyError = text;
        quit();
    });
    QObject::connect(&m_link, &devicelink::DeviceLink::datagramHandled, &m_link, [this] {
        if (m_done && (*m_done)())
            quit();
    });
    QObject::connect(&m_link, &devicelink::DeviceLink::gateClosed, &m_link, [this] { quit(); });
}

void CommandLink::quit()
{
    if (m_loop)
        m_loop->quit();
}

void CommandLink::open()
{
    sending([this] { m_link.open(); });
}

void CommandLink::sending(const std::function<void()> &step)
{
    try {
        step();
    } catch (const Failure &) {
        throw;
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

bool CommandLink::waitUntil(const std::function<bool()> &done)
{
    if (!done() && m_link.gate().isRunning() && !m_replyError) {
        QEventLoop loop;
        m_loop = &loop;
        m_done = &done;
        loop.exec();
        m_loop = nullptr;
        m_done = nullptr;
    }
    if (m_replyError) {
        const QString text = *m_replyError;
        m_replyError.reset();
        throw Failure(ExitNetwork, text);
    }
    return done();
}

QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs)
{
    QString what = QString::fromLatin1(keyword.data(), keyword.size());
    if (!detail.isEmpty())
        what += QLatin1Char(' ') + detail;
    return QStringLiteral("%1: keine Antwort innerhalb %2 ms").arg(what).arg(intervalMs);
}

QString CommandLink::noAnswer(QByteArrayView keyword, const QString &detail) const
{
    return noAnswerText(keyword, detail, intervalMs());
}

} // namespace quvctl
