#include "devicelink/Discovery.h"

#include "devicelink/DeviceLink.h"

namespace devicelink {

Discovery::Discovery(DeviceLink &link, QByteArrayView request, QByteArrayView response, QObject *parent)
    : QObject(parent), m_link(link), m_request(request), m_response(response)
{
    m_link.addReplyHandler([this](const Reply &r) { reply(r); });
}

void Discovery::search()
{
    m_link.gate().request();
    m_responses.clear();
    m_link.endpoint().broadcastKeyword(m_request);
}

void Discovery::searchAlso(const QHostAddress &to)
{
    m_link.endpoint().sendKeyword(to, m_request);
}

void Discovery::reply(const Reply &reply)
{
    if (!reply.is(m_response))
        return;
    m_responses.push_back(SearchResponse::read(reply.buffer, reply.sender));
    Q_EMIT found(m_responses.back());
}

} // namespace devicelink
