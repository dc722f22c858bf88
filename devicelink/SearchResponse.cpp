#include "devicelink/SearchResponse.h"

#include "devicelink/ReceiveBuffer.h"
#include "common/DottedQuad.h"

#include <QtEndian>

namespace devicelink {

namespace {
constexpr int kAddressOffset = 20;
constexpr int kText1Offset = 24;
constexpr int kText2Offset = 69;
} // namespace

SearchResponse SearchResponse::read(const ReceiveBuffer &buffer, const QHostAddress &sender, int interfaceIndex)
{
    SearchResponse r;
    r.sender = sender;
    r.interfaceIndex = interfaceIndex;
    r.address = QHostAddress(qFromBigEndian<quint32>(buffer.data() + kAddressOffset));
    r.text1 = buffer.textAt(kText1Offset);
    r.text2 = buffer.textAt(kText2Offset);
    return r;
}

QString SearchResponse::line() const
{
    return quv::dottedQuadText(address) + text1 + QLatin1Char(' ') + text2;
}

} // namespace devicelink
