#pragma once

#include "devicelink/Adapters.h"
#include "devicelink/SearchResponse.h"

#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QSet>
#include <vector>

namespace devicelink {

class DeviceLink;
struct Reply;
struct Route;

// An adapter the request could not be sent through, with the send's error text.
struct SkippedAdapter {
    Adapter adapter;
    QString error;
};

// What the device list tells about one answer beside its line.
struct AnswerMarks {
    const Adapter *adapter = nullptr; // the adapter the answer came in on; null when not known
    // The unit's network (the /24 around its address, "192.168.50.0/24") when none of the
    // adapter's networks holds the unit's address: it is reached only because every
    // datagram to it leaves through that adapter.
    QString foreignNetwork;
    // How many units answer under the address this answer states (two answers through
    // one adapter, or answers with different texts through two adapters, are two units;
    // one unit seen through two adapters on one network is one).
    int unitsAtAddress = 1;
};

// The search for devices: the request broadcast with the gate opened, once through every
// adapter of this computer (loopback never), and every search response that comes while
// the gate is open, in the order of arrival (one device may answer more than once; each
// answer counts). A unit's answer also sets the route of its address: every later
// datagram to it leaves through the adapter the answer came in on.
class Discovery : public QObject {
    Q_OBJECT
public:
    // Whose search: the configuration program's ("QUV_SEARCH_REQUEST", answered by
    // "QUV_SEARCH_RESPONSE") or the updater's ("UPD_SEARCH_...").
    enum class For { Configuration, Update };

    Discovery(DeviceLink &link, For program, QObject *parent = nullptr);

    // Opens the gate, forgets the earlier answers and routes, and broadcasts the request
    // through each adapter. An adapter whose send fails is skipped (see skipped()); when
    // every send fails, the first error is raised (the gate stays open). Without any
    // adapter the request goes out once as the routing table says.
    void search();

    const std::vector<SearchResponse> &responses() const { return m_responses; }
    // The adapters the last search's request left through, and those it could not.
    const std::vector<Adapter> &asked() const { return m_asked; }
    const std::vector<SkippedAdapter> &skipped() const { return m_skipped; }

    AnswerMarks marks(size_t row) const;
    // The rows whose answers state the address.
    std::vector<size_t> rowsStating(const QHostAddress &address) const;
    // How many units answered under the address (0 when none).
    int unitsAt(const QHostAddress &address) const;
    // From now on the exchanges with this row's address leave through the adapter its
    // answer came in on (a window calls it when the line is selected).
    void routeThrough(size_t row);

Q_SIGNALS:
    void found(const devicelink::SearchResponse &response);
    // Another answer raised the count of units under the address to two or more: every
    // row stating it is to be marked anew.
    void doubled(const QHostAddress &address);
    // The search's wait is over: the gate closed after the last datagram. Each answer's
    // hardware address is looked up in the neighbour table before (see
    // LinkSettings::neighbours).
    void finished();

private:
    void reply(const Reply &reply);
    void gateClosed();
    void lookUpHardwareAddresses();
    std::vector<Adapter> adaptersToAsk() const;
    const Adapter *adapterWithIndex(int index) const;

    // The answers under one address: how many came through each adapter, and their texts.
    struct Tally {
        QHash<int, int> perAdapter;
        QSet<QString> texts;
        int units() const;
    };

    DeviceLink &m_link;
    QByteArrayView m_request;
    QByteArrayView m_response;
    bool m_searching = false;
    std::vector<SearchResponse> m_responses;
    std::vector<Adapter> m_asked;
    std::vector<SkippedAdapter> m_skipped;
    QHash<quint32, Tally> m_tallies;
};

} // namespace devicelink
