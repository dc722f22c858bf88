#include "devicelink/jobs/DeviceAddress.h"

#include "common/DottedQuad.h"

namespace devicelink {

DeviceAddress DeviceAddress::fromAddress(const QHostAddress &address)
{
    DeviceAddress d;
    d.address = QHostAddress(address.toIPv4Address());
    d.text = quv::dottedQuadText(d.address);
    return d;
}

} // namespace devicelink
