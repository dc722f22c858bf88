#pragma once

#include "devicelink/SearchResponse.h"

#include <QByteArrayView>
#include <QObject>
#include <vector>

namespace devicelink {

class DeviceLink;
struct Reply;

// The search for devices: the request broadcast with the gate opened, and every search
// response that comes while the gate is open, in the order of arrival (one device may
// answer more than once; each answer counts).
class Discovery : public QObject {
    Q_OBJECT
public:
    // Whose search: the configuration program's ("QUV_SEARCH_REQUEST", answered by
    // "QUV_SEARCH_RESPONSE") or the updater's ("UPD_SEARCH_...").
    enum class For { Configuration, Update };

    Discovery(DeviceLink &link, For program, QObject *parent = nullptr);

    // Opens the gate, forgets the earlier answers and broadcasts the request.
    // Raises quv::Error when the request cannot be sent (the gate stays open).
    void search();
    // The request once more to another address, e.g. an interface's directed broadcast.
    void searchAlso(const QHostAddress &to);

    const std::vector<SearchResponse> &responses() const { return m_responses; }

Q_SIGNALS:
    void found(const devicelink::SearchResponse &response);

private:
    void reply(const Reply &reply);

    DeviceLink &m_link;
    QByteArrayView m_request;
    QByteArrayView m_response;
    std::vector<SearchResponse> m_responses;
};

} // namespace devicelink
