#pragma once

#include "devicelink/Discovery.h"
#include "quvctl/CommandContext.h"

#include <vector>

namespace quvctl {

class SearchLink;

// Broadcasts the search of the program on the link, with allInterfaces also to each
// interface's directed broadcast, and collects the answers until the gate closes.
std::vector<SearchAnswer> searchDevices(SearchLink &link, devicelink::Discovery::For program, bool allInterfaces,
                                        Console &console, const InterfaceSource &interfaceSource);

// The devices a search on a link of their own finds (--all-interfaces as the command
// says), each once, in the order they answered; a device Failure when none answers. The
// answers themselves are left in answersOut.
std::vector<DeviceAddress> foundDevices(const CommandContext &context, const LinkOptions &options,
                                        devicelink::Discovery::For program,
                                        std::vector<SearchAnswer> *answersOut = nullptr);

} // namespace quvctl
