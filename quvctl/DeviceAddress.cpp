#include "quvctl/DeviceAddress.h"

#include "terrava/core/AddressCodecs.h"
#include "common/DottedQuad.h"
#include "quvctl/Failure.h"

namespace quvctl {

DeviceAddress DeviceAddress::fromOctets(const terrava::IpOctets &octets)
{
    DeviceAddress d;
    d.octets = octets;
    d.address = QHostAddress((quint32(octets[0]) << 24) | (quint32(octets[1]) << 16) | (quint32(octets[2]) << 8)
                             | quint32(octets[3]));
    d.text = quv::dottedQuadText(octets);
    return d;
}

DeviceAddress parseDeviceAddress(const QString &text)
{
    const auto address = quv::parseDottedQuad(text);
    if (!address)
        throw Failure(ExitUsage, QStringLiteral("'%1' ist keine IPv4-Adresse (vier Dezimalgruppen von 0 bis 255, "
                                                "z. B. 192.168.1.250)")
                                     .arg(text));
    return DeviceAddress::fromAddress(*address);
}

DeviceAddress DeviceAddress::fromAddress(const QHostAddress &address)
{
    const quint32 v = address.toIPv4Address();
    return fromOctets({quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)});
}

} // namespace quvctl
