#pragma once

#include "devicelink/Endpoint.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QList>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

namespace devicelink {

class DeviceLink;

// One endpoint on port 5044 serving many devices at once: each device has a DeviceLink
// of its own on the shared endpoint (its own reply gate, its own exchanges), and every
// received datagram goes to the link registered for the address it came from. A
// datagram from an address no link is registered for reaches no link and restarts no
// gate, so a device that answers from a wrong address, or falls silent, only ever
// closes its own gate.
class LinkRouter : public QObject {
    Q_OBJECT
public:
    explicit LinkRouter(LinkSettings settings = {}, QObject *parent = nullptr);
    // A router on an endpoint that another link owns (a window's, already bound): while
    // the router lives it takes the endpoint's datagrams, and on going it hands them back
    // to whoever had them before; it neither binds nor closes the endpoint.
    explicit LinkRouter(Endpoint &shared, QObject *parent = nullptr);
    ~LinkRouter() override;

    // Binds the port; raises quv::Error when another socket holds it.
    void open();
    Endpoint &endpoint() { return *m_endpoint; }

    // From now on the datagrams from this device go to the link (which must run on
    // endpoint()). A device has at most one link: adding it again replaces the first.
    void add(const QHostAddress &device, DeviceLink &link);
    void remove(const QHostAddress &device);
    qsizetype size() const { return m_links.size(); }

    // Hands one datagram to the link of its sender, if any; public for tests.
    void receive(const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex = 0);
    // Datagrams that came from an address with no link.
    qint64 strangers() const { return m_strangers; }
    // The addresses of the strangers after the first count of them (of the last
    // kStrangerLogSize), each once, in the order they came.
    QList<QHostAddress> strangersSince(qint64 count) const;

private:
    static quint32 key(const QHostAddress &address, bool *ok);
    // The endpoint's datagrams go to receive() from now on.
    void takeDatagrams();

    std::unique_ptr<Endpoint> m_ownEndpoint; // none on a shared endpoint
    Endpoint *m_endpoint;
    Endpoint::Handler m_previousHandler; // a shared endpoint's, given back at the end
    QHash<quint32, QPointer<DeviceLink>> m_links;
    static constexpr size_t kStrangerLogSize = 64;

    qint64 m_strangers = 0;
    std::deque<std::pair<qint64, QHostAddress>> m_strangerLog;
};

} // namespace devicelink
