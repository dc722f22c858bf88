#pragma once

#include "devicelink/Discovery.h"
#include "quvctl/CommandContext.h"

#include <vector>

namespace quvctl {

using devicelink::silenceNoteFor;

// What one search found, and the adapters it asked and could not ask.
struct SiteSearchResult {
    std::vector<SearchAnswer> answers;
    std::vector<devicelink::Adapter> asked;
    std::vector<devicelink::SkippedAdapter> skipped;
};

// The program's search on a link of its own, through every adapter of this computer or
// those --interface names (a test's --broadcast address instead goes out once, as the
// routing table says), collecting the answers until the gate closes. An adapter the
// request could not leave through is named on the error stream. Each unit's answer routes
// its address in the command's route table (options.settings.routes): every later
// exchange of the command with it leaves through the adapter the answer came in on.
SiteSearchResult searchSite(const CommandContext &context, const LinkOptions &options,
                            devicelink::Discovery::For program);

// The devices such a search finds, each once, in the order they answered; a device
// Failure with the lines of the window's empty-search note when none answers. The answers
// themselves are left in answersOut.
std::vector<DeviceAddress> foundDevices(const CommandContext &context, const LinkOptions &options,
                                        devicelink::Discovery::For program,
                                        std::vector<SearchAnswer> *answersOut = nullptr);

// "Kein Gerät hat geantwortet." and what follows it in the window's note, as lines.
QString emptySearchText(const SiteSearchResult &search);

} // namespace quvctl
