#include "quvctl/SearchLink.h"

#include "quvctl/Failure.h"

#include <QEventLoop>

namespace quvctl {

SearchLink::SearchLink(const LinkOptions &options) : m_link(options.intervalMs, options.settings)
{
    m_link.setReplyErrorHandler([this](const QString &text) {
        m_replyError = text;
        if (m_loop)
            m_loop->quit();
    });
    QObject::connect(&m_link, &devicelink::DeviceLink::gateClosed, &m_link, [this] {
        if (m_loop)
            m_loop->quit();
    });
}

void SearchLink::open()
{
    sending([this] { m_link.open(); });
}

void SearchLink::sending(const std::function<void()> &step)
{
    try {
        step();
    } catch (const Failure &) {
        throw;
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

void SearchLink::waitForQuiet()
{
    if (m_link.gate().isRunning() && !m_replyError) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    if (m_replyError) {
        const QString text = *m_replyError;
        m_replyError.reset();
        throw Failure(ExitNetwork, text);
    }
}

} // namespace quvctl
