#include "quvctl/SiteSearch.h"

#include "quvctl/SearchLink.h"
#include "quvctl/jobs/JobBatch.h"

#include <algorithm>

namespace quvctl {

std::vector<SearchAnswer> searchDevices(SearchLink &link, devicelink::Discovery::For program, bool allInterfaces,
                                        Console &console, const InterfaceSource &interfaceSource)
{
    devicelink::Discovery discovery(link.link(), program);
    link.open();
    std::vector<SearchInterface> interfaces;
    if (allInterfaces) {
        interfaces = interfaceSource();
        if (interfaces.empty())
            note(console, QStringLiteral("keine aktive IPv4-Schnittstelle mit Broadcast-Adresse gefunden"));
    }
    link.sending([&] { discovery.search(); });
    // A directed broadcast that cannot be sent is reported and the search goes on.
    for (const SearchInterface &iface : interfaces) {
        try {
            discovery.searchAlso(iface.broadcast);
        } catch (const quv::Error &e) {
            note(console, QStringLiteral("Suche nicht gesendet über %1 (%2): %3")
                              .arg(iface.name, iface.broadcast.toString(), e.text()));
        }
    }
    link.waitForQuiet();
    std::vector<SearchAnswer> answers = listAnswers(discovery.responses(), interfaces);
    for (SearchAnswer &a : answers)
        a.unitsAtAddress = std::max(1, discovery.unitsAt(a.address));
    return answers;
}

std::vector<DeviceAddress> foundDevices(const CommandContext &context, const LinkOptions &options,
                                        devicelink::Discovery::For program, std::vector<SearchAnswer> *answersOut)
{
    SearchLink link(options);
    std::vector<SearchAnswer> answers = searchDevices(link, program, context.args.has(QStringLiteral("all-interfaces")),
                                                      context.console, context.interfaces);
    std::vector<DeviceAddress> devices;
    for (const SearchAnswer &a : answers)
        devices.push_back(parseDeviceAddress(a.address.toString()));
    devices = withoutRepeats(devices);
    if (devices.empty())
        throw Failure(ExitDevice, QStringLiteral("Kein Gerät hat geantwortet (%1 ms gewartet).").arg(options.intervalMs));
    if (answersOut)
        *answersOut = std::move(answers);
    return devices;
}

} // namespace quvctl
