#include "devicelink/Discovery.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"

namespace devicelink {

Discovery::Discovery(DeviceLink &link, For program, QObject *parent)
    : QObject(parent),
      m_link(link),
      m_request(program == For::Configuration ? kQuvSearchRequest : kUpdSearchRequest),
      m_response(program == For::Configuration ? kQuvSearchResponse : kUpdSearchResponse)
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
