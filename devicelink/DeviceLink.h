#pragma once

#include "devicelink/Endpoint.h"
#include "devicelink/ReplyGate.h"

#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace devicelink {

class ReceiveBuffer;

// The reply gates' inactivity intervals: the gate closes this long after the last datagram.
inline constexpr int kConfigGateMs = 2000;  // configuration program: search, upload, download
inline constexpr int kUpdateGateMs = 4000; // firmware updater: search and transfer

// One received datagram as the exchanges see it while the gate is open.
struct Reply {
    const ReceiveBuffer &buffer;
    qsizetype length;             // bytes of the datagram; the buffer holds at most 256
    const QHostAddress &sender;
    const QHostAddress &selected; // the device selected when it came; null when none
    int interfaceIndex = 0;       // the interface it came in on; 0 when not known
    // It came in before the last datagram sent to its sender left, so it cannot answer
    // that one (see Endpoint::arrivedBeforeLastSendTo).
    bool beforeLastSend = false;

    // The keyword matches by its bytes and, unless it is a search response, the sender
    // is the selected device.
    bool is(QByteArrayView keyword) const;
};

// A program's link to its devices: the endpoint on port 5044, the reply gate, and the
// device the exchanges speak to at this moment (in a window, the selected line). Every
// datagram is offered to the exchanges in the order they were added, but only while the
// gate awaits replies; then it restarts the gate's timer. A reply step that raises ends
// that datagram's handling, the timer restart included, and the next datagram follows.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const Reply &)>;
    using Selection = std::function<QHostAddress()>;
    using ReplyErrorHandler = std::function<void(const QString &text)>;

    // A link with an endpoint of its own, as each window has.
    DeviceLink(int gateIntervalMs, LinkSettings settings = {}, QObject *parent = nullptr);
    // A link that sends through an endpoint it shares with other links (one per device
    // of a batch, see LinkRouter). It does not receive by itself: whoever owns the
    // endpoint hands it its datagrams through receive(). The endpoint outlives the link.
    DeviceLink(int gateIntervalMs, Endpoint &shared, QObject *parent = nullptr);
    ~DeviceLink() override;

    // Binds the port; raises quv::Error when another socket holds it.
    void open();
    Endpoint &endpoint() { return *m_endpoint; }
    const Endpoint &endpoint() const { return *m_endpoint; }
    ReplyGate &gate() { return m_gate; }
    const ReplyGate &gate() const { return m_gate; }

    // The device exchanged with at this moment, asked once per datagram and at each request.
    void setSelection(Selection selection) { m_selection = std::move(selection); }
    QHostAddress selectedDevice() const;

    void addReplyHandler(ReplyHandler handler) { m_handlers.push_back({nullptr, false, std::move(handler)}); }
    // A handler of an object (an exchange, a search): it leaves the link when the object
    // goes, so a link that outlives the object never calls into it.
    void addReplyHandler(QObject *owner, ReplyHandler handler)
    {
        m_handlers.push_back({owner, true, std::move(handler)});
    }
    // Told the text of an error that ends a datagram's handling (a window drops it silently).
    void setReplyErrorHandler(ReplyErrorHandler handler) { m_replyError = std::move(handler); }

    // Handles one datagram as the endpoint delivers it; public for tests and fuzzers.
    // interfaceIndex: the interface it came in on (0: not known).
    void receive(const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex = 0);

Q_SIGNALS:
    // The gate's interval passed without a datagram; the gate is closed when this comes.
    // wasAwaiting tells whether replies were still awaited.
    void gateClosed(bool wasAwaiting);
    // A datagram has been handled to its end and the gate's timer restarted.
    void datagramHandled();

private:
    void expired();

    std::unique_ptr<Endpoint> m_ownEndpoint; // none on a shared endpoint
    Endpoint *m_endpoint;
    ReplyGate m_gate;
    Selection m_selection;
    struct Handler {
        QPointer<QObject> owner;
        bool owned = false;
        ReplyHandler handle;
    };
    std::vector<Handler> m_handlers;
    ReplyErrorHandler m_replyError;
};

} // namespace devicelink
