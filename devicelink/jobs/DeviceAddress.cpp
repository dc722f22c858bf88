#include "devicelink/jobs/DeviceAddress.h"

#include "common/DottedQuad.h"

namespace devicelink {

DeviceAddress DeviceAddress::fromAddress(const QHostAddress &address)
{
    const quint32 v = address.toIPv4Address();
    DeviceAddress d;
    d.address = QHostAddress(v);
    d.text = quv::dottedQuadText({quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)});
    return d;
}

} // namespace devicelink
