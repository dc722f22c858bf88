#include "devicelink/Discovery.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"

#include <algorithm>

namespace devicelink {

namespace {

constexpr int kUnitPrefixLength = 24;

Route routeOf(const Adapter &adapter)
{
    return Route{adapter.index, adapter.address()};
}

} // namespace

int Discovery::Tally::units() const
{
    int most = 0;
    for (const int count : perAdapter)
        most = std::max(most, count);
    return std::max(most, int(texts.size()));
}

Discovery::Discovery(DeviceLink &link, For program, QObject *parent)
    : QObject(parent),
      m_link(link),
      m_request(program == For::Configuration ? kQuvSearchRequest : kUpdSearchRequest),
      m_response(program == For::Configuration ? kQuvSearchResponse : kUpdSearchResponse)
{
    m_link.addReplyHandler(this, [this](const Reply &r) { reply(r); });
    connect(&m_link, &DeviceLink::gateClosed, this, &Discovery::gateClosed);
}

std::vector<Adapter> Discovery::adaptersToAsk() const
{
    const LinkSettings &settings = m_link.endpoint().settings();
    if (settings.interfaces)
        return searchAdapters(settings.interfaces());
    // Only the limited broadcast needs an adapter to leave through; any other broadcast
    // address names its network itself.
    if (settings.broadcastAddress == QHostAddress(QHostAddress::Broadcast))
        return searchAdapters(systemInterfaces());
    return {};
}

void Discovery::search()
{
    m_link.gate().request();
    m_responses.clear();
    m_tallies.clear();
    m_skipped.clear();
    m_link.endpoint().clearRoutes();
    m_searching = true;
    std::vector<Adapter> adapters = adaptersToAsk();
    m_asked.clear();
    if (adapters.empty()) {
        m_link.endpoint().broadcastKeyword(m_request);
        return;
    }
    for (Adapter &adapter : adapters) {
        const Route via = routeOf(adapter);
        try {
            m_link.endpoint().broadcastKeyword(m_request, &via);
            m_asked.push_back(std::move(adapter));
        } catch (const quv::Error &e) {
            m_skipped.push_back({std::move(adapter), e.text()});
        }
    }
    if (m_asked.empty())
        throw quv::Error(m_skipped.front().error);
}

const Adapter *Discovery::adapterWithIndex(int index) const
{
    if (index <= 0)
        return nullptr;
    const auto it = std::find_if(m_asked.begin(), m_asked.end(), [index](const Adapter &a) { return a.index == index; });
    return it != m_asked.end() ? &*it : nullptr;
}

void Discovery::reply(const Reply &reply)
{
    if (!reply.is(m_response))
        return;
    m_responses.push_back(SearchResponse::read(reply.buffer, reply.sender, reply.interfaceIndex));
    SearchResponse &response = m_responses.back();
    // The first answer under an address routes it; a window routes the line selected.
    const Adapter *adapter = adapterWithIndex(response.interfaceIndex);
    if (adapter)
        response.adapter = adapter->name;
    if (adapter && !m_link.endpoint().routeTo(response.address))
        m_link.endpoint().setRoute(response.address, routeOf(*adapter));

    Tally &tally = m_tallies[response.address.toIPv4Address()];
    const int before = tally.units();
    ++tally.perAdapter[response.interfaceIndex];
    tally.texts.insert(response.text1 + QChar(0) + response.text2);
    const int after = tally.units();
    Q_EMIT found(response);
    if (after >= 2 && after != before)
        Q_EMIT doubled(response.address);
}

void Discovery::gateClosed()
{
    if (!m_searching)
        return;
    m_searching = false;
    lookUpHardwareAddresses();
    Q_EMIT finished();
}

void Discovery::lookUpHardwareAddresses()
{
    if (m_responses.empty())
        return;
    // A unit that answered has resolved this computer's address, and the system took the
    // unit's hardware address from that request: it stands in the table by now. A unit
    // behind a router has none there (the router's address is what the table holds).
    const NeighbourSource &source = m_link.endpoint().settings().neighbours;
    const std::vector<Neighbour> table = source ? source() : systemNeighbours();
    // One hardware address for several addresses (a proxy answering for them, units
    // played by one computer) names none of them.
    QHash<QString, QSet<quint32>> addresses;
    // The entries by address: a search of thousands of units looks each up once.
    QHash<quint32, std::vector<Neighbour>> byAddress;
    for (const Neighbour &n : table) {
        addresses[n.hardwareAddress].insert(n.ip.toIPv4Address());
        byAddress[n.ip.toIPv4Address()].push_back(n);
    }
    for (SearchResponse &response : m_responses) {
        const QString hardware =
            hardwareAddressOf(byAddress.value(response.sender.toIPv4Address()), response.sender, response.interfaceIndex);
        // The table holds one hardware address per address: where several units answer
        // under one, it names none of them for sure.
        const bool sure = addresses.value(hardware).size() == 1 && unitsAt(response.address) == 1;
        response.hardwareAddress = sure ? hardware : QString();
    }
}

AnswerMarks Discovery::marks(size_t row) const
{
    AnswerMarks marks;
    if (row >= m_responses.size())
        return marks;
    const SearchResponse &response = m_responses[row];
    marks.adapter = adapterWithIndex(response.interfaceIndex);
    // An answer does not tell the unit's mask: its network is named as the /24 around its
    // address.
    if (marks.adapter && !marks.adapter->reaches(response.address))
        marks.foreignNetwork = networkText(response.address, kUnitPrefixLength);
    marks.unitsAtAddress = std::max(1, unitsAt(response.address));
    return marks;
}

std::vector<size_t> Discovery::rowsStating(const QHostAddress &address) const
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < m_responses.size(); ++i) {
        if (m_responses[i].address == address)
            rows.push_back(i);
    }
    return rows;
}

int Discovery::unitsAt(const QHostAddress &address) const
{
    bool ok = false;
    const quint32 key = address.toIPv4Address(&ok);
    const auto it = ok ? m_tallies.constFind(key) : m_tallies.cend();
    return it != m_tallies.cend() ? it->units() : 0;
}

void Discovery::routeThrough(size_t row)
{
    if (row >= m_responses.size())
        return;
    if (const Adapter *adapter = adapterWithIndex(m_responses[row].interfaceIndex))
        m_link.endpoint().setRoute(m_responses[row].address, routeOf(*adapter));
}

} // namespace devicelink
