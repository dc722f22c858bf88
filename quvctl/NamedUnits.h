#pragma once

#include "devicelink/Discovery.h"
#include "quvctl/CommandContext.h"
#include "quvctl/Search.h"

#include <vector>

namespace quvctl {

// The units a command names by address (get, put, diff, send, flash ADDRESS...), found as
// the search finds them before anything is sent to them. The search goes out as backup's
// does (searchSite) unless every address is this computer's own loopback: a unit that
// answers has its address routed through the adapter the answer came in on, so a unit at
// a factory address in another network is reached through the cable it hangs on, and an
// address two units answer under is known before one of them gets anything.
class NamedUnits {
public:
    static NamedUnits find(const CommandContext &context, const LinkOptions &options, devicelink::Discovery::For program,
                           const std::vector<DeviceAddress> &devices);

    bool searched() const { return m_searched; }
    const std::vector<SearchAnswer> &answers() const { return m_answers; }
    // How many units answered the search under the address (0 when none, or no search).
    int unitsAt(const QHostAddress &address) const;
    // A device Failure with the refusal for the first address that several units answer
    // under; nothing when there is none.
    void refuseDoubled(const std::vector<DeviceAddress> &devices) const;
    // What a failed exchange with the unit at the address adds to its reason: why it may be
    // silent and what to do. Empty without a search.
    QString silenceNote(const QHostAddress &address) const;

private:
    bool m_searched = false;
    std::vector<SearchAnswer> m_answers;
};

// --force of a command that refuses an address several units answer under.
OptionRow forceRow();
// The paragraph on the search before the first datagram.
QString namedUnitsHelp();

} // namespace quvctl
