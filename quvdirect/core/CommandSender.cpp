#include "quvdirect/core/CommandSender.h"

#include "common/DottedQuad.h"
#include "common/Error.h"
#include "common/UdpSend.h"
#include "common/UdpSocket.h"

#include <QUdpSocket>

namespace quvdirect {

namespace {

// An empty text gives false, so a blank target goes on to the resolver instead of being refused as
// a bad address.
bool isDigitsAndDots(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}

QString systemErrorText(int number)
{
    return quv::socketErrorText(number, qt_error_string(number));
}

} // namespace

CommandSender::CommandSender(quint16 port, Resolver resolver)
    : m_targetHost(initialTargetHost()), m_port(port), m_resolver(std::move(resolver))
{
    // Calling an empty std::function would throw std::bad_function_call at the first lookup.
    if (!m_resolver)
        m_resolver = [](const QString &name) { return QHostInfo::fromName(name); };
}

CommandSender::~CommandSender() = default;

QHostAddress CommandSender::resolveTarget(const QString &hostText, const Resolver &resolver)
{
    if (hostText.compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);

    // Blanks around an address are taken as typing slips, not as part of a name.
    const QStringView trimmed = QStringView(hostText).trimmed();
    if (isDigitsAndDots(trimmed)) {
        if (const auto address = quv::parseDottedQuad(trimmed))
            return *address;
        throw quv::Error(QStringLiteral("'%1' ist keine gültige IPv4-Adresse").arg(hostText));
    }

    const QHostInfo info = resolver(hostText);
    if (info.error() != QHostInfo::NoError)
        throw quv::Error(quv::socketErrorText(int(info.error()), info.errorString()));
    for (const QHostAddress &address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    throw quv::Error(QStringLiteral("Keine IPv4-Adresse für '%1' gefunden").arg(hostText));
}

void CommandSender::openSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    quv::openUnboundUdpSocket(*socket);
    // Qt allows broadcast on every UDP socket it opens; a broadcast target must fail.
    if (!quv::setBroadcastPermission(*socket, false))
        throw quv::Error(systemErrorText(quv::lastSocketErrorNumber()));
    // Stored only once it is set up: if a step above throws, the local pointer destroys the socket
    // and m_socket stays empty, so the next send tries again.
    m_socket = std::move(socket);
}

void CommandSender::sendCommand(const QString &text)
{
    const QHostAddress destination = resolveTarget(m_targetHost, m_resolver);
    if (!m_socket)
        openSocket();
    if (m_routeIndex > 0)
        quv::sendDatagramVia(*m_socket, text.toLatin1(), destination, m_port, m_routeIndex, m_routeSource);
    else
        quv::sendDatagram(*m_socket, text.toLatin1(), destination, m_port);
}

void CommandSender::setRoute(int interfaceIndex, const QHostAddress &source)
{
    m_routeIndex = interfaceIndex;
    m_routeSource = source;
}

void CommandSender::setTargetHost(const QString &text)
{
    m_socket.reset();
    // Kept before the socket is opened, so the new target stands even if opening throws.
    m_targetHost = text;
    openSocket();
}

} // namespace quvdirect
