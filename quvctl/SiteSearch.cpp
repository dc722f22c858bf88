#include "quvctl/SiteSearch.h"

#include "devicelink/SearchNotes.h"
#include "devicelink/SilenceTexts.h"
#include "quvctl/SearchLink.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"

namespace quvctl {

SiteSearchResult searchSite(const CommandContext &context, const LinkOptions &options,
                            devicelink::Discovery::For program)
{
    LinkOptions searchOptions = options;
    // A test's broadcast address names its network itself; only the limited broadcast
    // needs the adapters.
    if (options.settings.broadcastAddress == QHostAddress(QHostAddress::Broadcast)) {
        const std::vector<devicelink::NetworkInterface> interfaces =
            chosenInterfaces(context.interfaces(), context.args.values(QStringLiteral("interface")));
        searchOptions.settings.interfaces = [interfaces] { return interfaces; };
    }
    SearchLink link(searchOptions);
    devicelink::Discovery discovery(link.link(), program);
    link.open();
    link.sending([&] { discovery.search(); });
    for (const devicelink::SkippedAdapter &s : discovery.skipped())
        note(context.console, devicelink::skippedAdaptersText({s}));
    link.waitForQuiet();
    return {listAnswers(discovery), discovery.asked(), discovery.skipped()};
}

std::vector<DeviceAddress> foundDevices(const CommandContext &context, const LinkOptions &options,
                                        devicelink::Discovery::For program, std::vector<SearchAnswer> *answersOut)
{
    SiteSearchResult search = searchSite(context, options, program);
    std::vector<DeviceAddress> devices;
    for (const SearchAnswer &a : search.answers)
        devices.push_back(DeviceAddress::fromAddress(a.address));
    devices = withoutRepeats(devices);
    if (devices.empty())
        throw Failure(ExitDevice, emptySearchText(search));
    if (answersOut)
        *answersOut = std::move(search.answers);
    return devices;
}

QString emptySearchText(const SiteSearchResult &search)
{
    return devicelink::emptySearchLines(search.asked, search.skipped).join(QLatin1Char('\n'));
}

} // namespace quvctl
