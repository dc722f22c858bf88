#include "quvctl/DeviceAddress.h"

#include "common/DottedQuad.h"
#include "quvctl/Failure.h"

namespace quvctl {

DeviceAddress parseDeviceAddress(const QString &text)
{
    const auto address = quv::parseDottedQuad(text);
    if (!address)
        throw Failure(ExitUsage, QStringLiteral("'%1' ist keine IPv4-Adresse (vier Dezimalgruppen von 0 bis 255, "
                                                "z. B. 192.168.1.250)")
                                     .arg(text));
    return DeviceAddress::fromAddress(*address);
}

} // namespace quvctl
