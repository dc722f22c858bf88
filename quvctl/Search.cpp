#include "quvctl/Search.h"

#include "quvctl/Failure.h"

#include <algorithm>
#include <set>

namespace quvctl {

std::vector<devicelink::NetworkInterface> chosenInterfaces(const std::vector<devicelink::NetworkInterface> &all,
                                                           const QStringList &names)
{
    if (names.isEmpty())
        return all;
    const std::vector<devicelink::Adapter> adapters = devicelink::searchAdapters(all);
    std::set<int> chosen;
    for (const QString &name : names) {
        const QHostAddress address(name.trimmed());
        const auto named = std::find_if(adapters.begin(), adapters.end(), [&](const devicelink::Adapter &a) {
            if (a.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
            return std::any_of(a.ipv4.begin(), a.ipv4.end(),
                               [&](const devicelink::InterfaceAddress &own) { return !address.isNull() && own.ip == address; });
        });
        if (named == adapters.end()) {
            QStringList there;
            for (const devicelink::Adapter &a : adapters)
                there << a.label();
            throw Failure(ExitUsage,
                          QStringLiteral("--interface %1: kein aktiver Netzwerkadapter mit IPv4-Adresse heißt so oder hat "
                                         "diese Adresse. Vorhanden: %2")
                              .arg(name, there.isEmpty() ? QStringLiteral("keiner") : there.join(QStringLiteral(", "))));
        }
        chosen.insert(named->index);
    }
    std::vector<devicelink::NetworkInterface> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const devicelink::NetworkInterface &n) { return chosen.count(n.index) > 0; });
    return out;
}

} // namespace quvctl
