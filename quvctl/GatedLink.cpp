#include "GatedLink.h"

#include "Error.h"
#include "Failure.h"

#include <QEventLoop>

namespace quvctl {

GatedLink::GatedLink(const LinkOptions &options) : m_endpoint(options.settings), m_gate(options.intervalMs)
{
    m_endpoint.setHandler([this](const QByteArray &datagram, const QHostAddress &sender) { received(datagram, sender); });
    QObject::connect(&m_gate, &devicelink::ReplyGate::expired, &m_gate, [this] { expired(); });
}

GatedLink::~GatedLink()
{
    m_endpoint.setHandler({});
    m_endpoint.close();
}

void GatedLink::open()
{
    try {
        m_endpoint.open();
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

void GatedLink::sendKeyword(const QString &to, QByteArrayView keyword)
{
    try {
        m_endpoint.sendKeyword(to, keyword);
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

void GatedLink::sendPacket(const QString &to, const uchar *buffer, int count)
{
    try {
        m_endpoint.sendPacket(to, buffer, count);
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

QString GatedLink::noAnswer(QByteArrayView keyword, const QString &detail) const
{
    QString what = QString::fromLatin1(keyword.data(), keyword.size());
    if (!detail.isEmpty())
        what += QLatin1Char(' ') + detail;
    return QStringLiteral("%1: keine Antwort innerhalb %2 ms").arg(what).arg(m_gate.interval());
}

void GatedLink::received(const QByteArray &datagram, const QHostAddress &sender)
{
    if (m_gate.AwaitingReply()) {
        try {
            handleReply(devicelink::ReceiveBuffer(datagram), datagram, sender);
        } catch (const quv::Error &e) {
            // The window would drop this silently and report a timeout later; a command
            // line says what went wrong at once.
            m_sendError = e.text();
            quit();
            return;
        }
    }
    m_gate.restart();
    if (m_done)
        quit();
}

void GatedLink::expired()
{
    m_gate.close();
    quit();
}

void GatedLink::quit()
{
    if (m_loop)
        m_loop->quit();
}

bool GatedLink::runUntilDone()
{
    if (!m_done && m_gate.isRunning()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    if (m_sendError) {
        const QString text = *m_sendError;
        m_sendError.reset();
        throw Failure(ExitNetwork, text);
    }
    return m_done;
}

} // namespace quvctl
