#pragma once

#include "devicelink/Adapters.h"
#include "devicelink/SearchAnswer.h"

#include <QStringList>
#include <vector>

namespace quvctl {

using devicelink::SearchAnswer;

// The interfaces a search goes out through: all of them without names; with names only
// the adapters named, each by its name (in any letter case) or by one of this computer's
// IPv4 addresses on it. A name that is no adapter a search can go out through is a usage
// Failure that lists those there are.
std::vector<devicelink::NetworkInterface> chosenInterfaces(const std::vector<devicelink::NetworkInterface> &all,
                                                           const QStringList &names);

} // namespace quvctl
