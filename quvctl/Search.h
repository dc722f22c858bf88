#pragma once

#include "GatedLink.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

// An IPv4 interface that a search also reaches by its directed broadcast address.
struct SearchInterface {
    QString name;
    QHostAddress broadcast;
    QHostAddress address; // the interface's own address and prefix: its subnet
    int prefixLength = 0;
};

// Every up interface with an IPv4 broadcast address.
std::vector<SearchInterface> broadcastInterfaces();

// One search response as the device list reads it.
struct SearchAnswer {
    QString entry;       // the device-list line
    QString addressText; // its first 15 characters: the address the device states
    QString text1;
    QString text2;
    QHostAddress sender;
    QStringList interfaces; // with interfaces: those whose subnet holds the sender
};

// The configuration program's search: "QUV_SEARCH_REQUEST" to the broadcast address (and
// to each interface's directed broadcast address), every "QUV_SEARCH_RESPONSE" listed until
// the gate closes one interval after the last datagram.
class Search : public GatedLink {
public:
    explicit Search(const LinkOptions &options) : GatedLink(options) {}

    // Without interfaces every answer is one line, in the order of arrival, as in the
    // window. With interfaces a device is listed once (by the address it states), with
    // every interface its answers came on. A directed broadcast that cannot be sent is
    // reported in notes and the search goes on.
    std::vector<SearchAnswer> run(const std::vector<SearchInterface> &interfaces, QStringList &notes);

protected:
    void handleReply(const devicelink::ReceiveBuffer &buffer, const QByteArray &datagram,
                     const QHostAddress &sender) override;

private:
    std::vector<SearchInterface> m_interfaces;
    bool m_merge = false;
    std::vector<SearchAnswer> m_answers;
};

} // namespace quvctl
