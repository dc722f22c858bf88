#include "devicelink/DeviceLink.h"

#include "common/Error.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SenderRule.h"

#include <algorithm>

namespace devicelink {

bool Reply::is(QByteArrayView keyword) const
{
    return replyMatches(buffer, keyword, sender, selected);
}

DeviceLink::DeviceLink(int gateIntervalMs, LinkSettings settings, QObject *parent)
    : QObject(parent),
      m_ownEndpoint(std::make_unique<Endpoint>(std::move(settings))),
      m_endpoint(m_ownEndpoint.get()),
      m_gate(gateIntervalMs)
{
    m_endpoint->setHandler([this](const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex) {
        receive(datagram, sender, interfaceIndex);
    });
    connect(&m_gate, &ReplyGate::expired, this, &DeviceLink::expired);
}

DeviceLink::DeviceLink(int gateIntervalMs, Endpoint &shared, QObject *parent)
    : QObject(parent), m_endpoint(&shared), m_gate(gateIntervalMs)
{
    connect(&m_gate, &ReplyGate::expired, this, &DeviceLink::expired);
}

DeviceLink::~DeviceLink()
{
    if (m_ownEndpoint) {
        m_ownEndpoint->setHandler({});
        m_ownEndpoint->close();
    }
}

void DeviceLink::open()
{
    m_endpoint->open();
}

QHostAddress DeviceLink::selectedDevice() const
{
    return m_selection ? m_selection() : QHostAddress();
}

void DeviceLink::receive(const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex)
{
    if (m_gate.awaitingReply()) {
        const ReceiveBuffer buffer(datagram);
        // Only the user changes the selection, and no user event runs within this step.
        const QHostAddress selected = selectedDevice();
        const Reply reply{buffer, datagram.size(), sender, selected, interfaceIndex,
                          m_endpoint->arrivedBeforeLastSendTo(sender)};
        try {
            // Every exchange looks at every datagram; the keywords differ within their
            // lengths, so at most one acts.
            // The handlers of objects gone leave first; a handler may add others meanwhile.
            m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                            [](const Handler &h) { return h.owned && !h.owner; }),
                             m_handlers.end());
            for (size_t i = 0; i < m_handlers.size(); ++i) {
                if (m_handlers[i].owned && !m_handlers[i].owner)
                    continue;
                const ReplyHandler handle = m_handlers[i].handle;
                handle(reply);
            }
        } catch (const quv::Error &e) {
            if (m_replyError)
                m_replyError(e.text());
            throw;
        }
    }
    m_gate.restart();
    Q_EMIT datagramHandled();
}

void DeviceLink::expired()
{
    const bool wasAwaiting = m_gate.awaitingReply();
    m_gate.close();
    Q_EMIT gateClosed(wasAwaiting);
}

} // namespace devicelink
