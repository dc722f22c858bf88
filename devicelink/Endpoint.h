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
    // werden bereits benutzt." when another socket holds it, "Socket-Fehler # <n>" with
    // the system's error number and text when the system refuses it otherwise.
    void open();
    bool isOpen() const;
    void close();
    quint16 localPort() const;

    // An error raised by the handler ends that datagram's handling silently.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // All three send from the endpoint's socket to the device port, opening the endpoint
    // first if it is not open. A destination that is no IPv4 address (none selected)
    // raises "Ungültige Zieladresse".
    void sendKeyword(const QHostAddress &to, QByteArrayView keyword);
    void sendPacket(const QHostAddress &to, const uchar *buffer, int count);
    // The keyword to the broadcast address (255.255.255.255 unless a test says otherwise).
    void broadcastKeyword(QByteArrayView keyword);

private:
    void drain();
    void send(const QHostAddress &to, const QByteArray &payload);

    LinkSettings m_settings;
    QUdpSocket *m_socket = nullptr;
    Handler m_handler;
    bool m_draining = false;
    bool m_resting = false; // between two batches of a burst
    std::array<char, kMaxDatagramSize + 1> m_buffer{};
};

} // namespace devicelink
