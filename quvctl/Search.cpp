#include "Search.h"

#include "Error.h"
#include "Keywords.h"

#include <QNetworkInterface>

namespace quvctl {

std::vector<SearchInterface> broadcastInterfaces()
{
    std::vector<SearchInterface> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull())
                continue;
            out.push_back({iface.humanReadableName(), entry.broadcast(), entry.ip(), entry.prefixLength()});
        }
    }
    return out;
}

std::vector<SearchAnswer> Search::run(const std::vector<SearchInterface> &interfaces, QStringList &notes)
{
    m_interfaces = interfaces;
    m_merge = !interfaces.empty();
    m_answers.clear();
    gate().request();
    sendKeyword(QLatin1String(devicelink::kBroadcastText), devicelink::kQuvSearchRequest);
    for (const SearchInterface &iface : interfaces) {
        const QString to = iface.broadcast.toString();
        try {
            sendKeyword(to, devicelink::kQuvSearchRequest);
        } catch (const quv::Error &e) {
            notes.append(QStringLiteral("%1 (%2): %3").arg(iface.name, to, e.text()));
        }
    }
    runUntilDone();
    return m_answers;
}

void Search::handleReply(const devicelink::ReceiveBuffer &buffer, const QByteArray &, const QHostAddress &sender)
{
    if (!devicelink::replyMatches(buffer, devicelink::kQuvSearchResponse, sender, QString()))
        return;
    SearchAnswer answer;
    answer.entry = devicelink::deviceEntry(buffer);
    answer.addressText = answer.entry.left(15);
    answer.text1 = buffer.textAt(24);
    answer.text2 = buffer.textAt(69);
    answer.sender = sender;
    if (!m_merge) {
        m_answers.push_back(answer);
        return;
    }
    QString arrivedOn;
    for (const SearchInterface &iface : m_interfaces) {
        if (sender.isInSubnet(iface.address, iface.prefixLength)) {
            arrivedOn = iface.name;
            break;
        }
    }
    for (SearchAnswer &known : m_answers) {
        if (known.addressText == answer.addressText) {
            if (!arrivedOn.isEmpty() && !known.interfaces.contains(arrivedOn))
                known.interfaces.append(arrivedOn);
            return;
        }
    }
    if (!arrivedOn.isEmpty())
        answer.interfaces.append(arrivedOn);
    m_answers.push_back(answer);
}

} // namespace quvctl
