#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>
#include <deque>

namespace quvtest {

struct Received {
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
};

// The index of this namespace's loopback interface, which a fake peer's datagrams come in
// on: the tests' stand-in for an adapter.
int loopbackIndex();

// A stand-in device on a loopback address and a free port. It records what reaches it
// and sends what the test tells it to.
class FakePeer {
public:
    explicit FakePeer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);

    quint16 port() const { return m_socket.localPort(); }
    QHostAddress address() const { return m_socket.localAddress(); }

    // Waits (pumping the event loop) for the next datagram; false when none came in time.
    bool waitFor(Received &out, int timeoutMs = 3000);
    // Collects whatever arrives within the time.
    std::deque<Received> collect(int ms);
    // True when nothing arrives within the time.
    bool quietFor(int ms);

    void sendTo(const QByteArray &data, quint16 port, const QHostAddress &to = QHostAddress(QHostAddress::LocalHost));

private:
    void readAll();

    QUdpSocket m_socket;
    std::deque<Received> m_queue;
};

// A search response as devices send it: keyword, a spare byte, the four address bytes,
// the first text at 24 and the second at 69.
QByteArray searchResponse(const char *keyword, quint8 a, quint8 b, quint8 c, quint8 d, const QByteArray &text1,
                          const QByteArray &text2);

} // namespace quvtest
