#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QUdpSocket;

namespace devicelink {

// Where the endpoint listens and sends. The programs use the defaults; tests give a
// free local port, the fake device's port and a loopback "broadcast" address.
struct LinkSettings {
    quint16 port = 5044;       // local port bound on 0.0.0.0
    quint16 devicePort = 5044; // destination port of every datagram
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
};

// The window's UDP endpoint: bound to 0.0.0.0 exclusively, broadcast permitted.
// Received datagrams are handed to the handler on the UI thread one at a time, each
// handled to its end (a modal box included) before the next is read.
class Endpoint : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray &datagram, const QHostAddress &sender)>;

    static constexpr int kMaxDatagramSize = 8192;
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    explicit Endpoint(LinkSettings settings = {}, QObject *parent = nullptr);
    ~Endpoint() override;

    // Binds the port; raises "Socket konnte nicht gebunden werden. Adresse und Port
    // werden bereits benutzt." when another socket holds it.
    void open();
    bool isOpen() const;
    void close();
    quint16 localPort() const;
    const LinkSettings &settings() const { return m_settings; }

    // An error raised by the handler ends that datagram's handling silently.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Both send from the endpoint's socket to the destination's device port, opening the
    // endpoint first if it is not open. "255.255.255.255" is the broadcast address.
    void sendKeyword(const QString &destination, QByteArrayView keyword);
    void sendPacket(const QString &destination, const uchar *buffer, int count);

private:
    void drain();
    QHostAddress resolve(const QString &destination) const;
    void send(const QString &destination, const QByteArray &payload);

    LinkSettings m_settings;
    // The last destination text read, and its address.
    mutable QString m_lastDestination;
    mutable QHostAddress m_lastResolved;
    QUdpSocket *m_socket = nullptr;
    Handler m_handler;
    bool m_draining = false;
    std::array<char, kMaxDatagramSize + 1> m_buffer{};
};

} // namespace devicelink
