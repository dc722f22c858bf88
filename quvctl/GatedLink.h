#pragma once

#include "Endpoint.h"
#include "ReceiveBuffer.h"
#include "ReplyGate.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

class QEventLoop;

namespace quvctl {

// Where the endpoint listens and sends; the programs' defaults unless a test says otherwise.
struct LinkOptions {
    devicelink::LinkSettings settings;
    int intervalMs = 2000; // the reply gate's inactivity interval
};

// The window's endpoint and reply gate for one command: replies are read only while
// AwaitingReply is set, every datagram restarts the inactivity timer, and the timer's
// expiry closes the gate. A command waits on it with runUntilDone().
class GatedLink {
public:
    explicit GatedLink(const LinkOptions &options);
    virtual ~GatedLink();
    GatedLink(const GatedLink &) = delete;
    GatedLink &operator=(const GatedLink &) = delete;

    // Binds the port; a network Failure when it is taken.
    void open();
    int intervalMs() const { return m_gate.interval(); }
    devicelink::ReplyGate &gate() { return m_gate; }
    devicelink::Endpoint &endpoint() { return m_endpoint; }

    // Both raise a network Failure when the system refuses the datagram.
    void sendKeyword(const QString &to, QByteArrayView keyword);
    void sendPacket(const QString &to, const uchar *buffer, int count);

    // "KEYWORD [detail]: keine Antwort innerhalb N ms".
    QString noAnswer(QByteArrayView keyword, const QString &detail = QString()) const;

protected:
    // Runs the event loop until done() or until the gate closes; true when done. A send
    // that fails while a reply is handled ends the wait with a network Failure.
    bool runUntilDone();
    void done() { m_done = true; }
    void resetDone() { m_done = false; }

    // One datagram while AwaitingReply is set; may raise quv::Error from a send.
    virtual void handleReply(const devicelink::ReceiveBuffer &buffer, const QByteArray &datagram,
                             const QHostAddress &sender) = 0;

private:
    void received(const QByteArray &datagram, const QHostAddress &sender);
    void expired();
    void quit();

    devicelink::Endpoint m_endpoint;
    devicelink::ReplyGate m_gate;
    QEventLoop *m_loop = nullptr;
    bool m_done = false;
    std::optional<QString> m_sendError;
};

} // namespace quvctl
