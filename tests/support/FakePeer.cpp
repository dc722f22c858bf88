#include "tests/support/FakePeer.h"

#include "tests/support/Pump.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <cstring>

namespace quvtest {

int loopbackIndex()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            return i.index();
    }
    return 0;
}

FakePeer::FakePeer(const QHostAddress &address, quint16 port)
{
    if (!m_socket.bind(address, port))
        qFatal("FakePeer cannot bind: %s", qPrintable(m_socket.errorString()));
}

void FakePeer::readAll()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram(65536);
        m_queue.push_back({d.data(), d.senderAddress(), quint16(d.senderPort())});
    }
}

bool FakePeer::waitFor(Received &out, int timeoutMs)
{
    const bool got = pumpUntil([this] {
        readAll();
        return !m_queue.empty();
    }, timeoutMs);
    if (!got)
        return false;
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

std::deque<Received> FakePeer::collect(int ms)
{
    pumpFor(ms);
    readAll();
    std::deque<Received> out;
    out.swap(m_queue);
    return out;
}

bool FakePeer::quietFor(int ms)
{
    pumpFor(ms);
    readAll();
    return m_queue.empty();
}

void FakePeer::sendTo(const QByteArray &data, quint16 port, const QHostAddress &to)
{
    m_socket.writeDatagram(data, to, port);
}

QByteArray searchResponse(const char *keyword, quint8 a, quint8 b, quint8 c, quint8 d, const QByteArray &text1,
                          const QByteArray &text2)
{
    QByteArray r(256, '\0');
    std::memcpy(r.data(), keyword, std::strlen(keyword));
    r[20] = char(a);
    r[21] = char(b);
    r[22] = char(c);
    r[23] = char(d);
    std::memcpy(r.data() + 24, text1.constData(), size_t(qMin<qsizetype>(text1.size(), 45)));
    std::memcpy(r.data() + 69, text2.constData(), size_t(qMin<qsizetype>(text2.size(), 187)));
    return r;
}

} // namespace quvtest
