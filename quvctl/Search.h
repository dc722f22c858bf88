#pragma once

#include "devicelink/Adapters.h"
#include "devicelink/UnitIdentity.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <vector>

namespace devicelink {
class Discovery;
}

namespace quvctl {

// One search response as the device list reads it: the unit's identity (its stated
// address, sender, adapter, texts and hardware address), with the list's marks.
struct SearchAnswer : devicelink::UnitIdentity {
    QString entry;       // the device-list line
    QString addressText; // the stated address in the list's form: the line's first 15 characters
    QHostAddress adapterAddress; // this computer's address on the adapter
    QString foreignNetwork;      // "192.168.50.0/24" when no network of the adapter holds the unit
    QStringList marks;           // the device list's marks, in its words
    int unitsAtAddress = 1;
    // For a unit in another network: why it may stay silent and how to mend it, on one
    // line, as a failed exchange with it adds to its reason; empty otherwise.
    QString silenceNote;
};

// The search's answers as quvctl lists them: every answer one line, in the order of
// arrival, as in the window, with the adapter and the marks the window shows.
std::vector<SearchAnswer> listAnswers(const devicelink::Discovery &discovery);

// The interfaces a search goes out through: all of them without names; with names only
// the adapters named, each by its name (in any letter case) or by one of this computer's
// IPv4 addresses on it. A name that is no adapter a search can go out through is a usage
// Failure that lists those there are.
std::vector<devicelink::NetworkInterface> chosenInterfaces(const std::vector<devicelink::NetworkInterface> &all,
                                                           const QStringList &names);

} // namespace quvctl
