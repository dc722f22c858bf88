#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/jobs/LinkOptions.h"

#include <functional>
#include <optional>

class QEventLoop;

namespace quvctl {

using devicelink::LinkOptions;

// The search's link: an endpoint of its own, on which the search is broadcast and every
// answer collected until the gate closes one interval after the last datagram.
class SearchLink {
public:
    explicit SearchLink(const LinkOptions &options);

    devicelink::DeviceLink &link() { return m_link; }

    // Binds the port; a network Failure when it is taken.
    void open();
    // Runs a step that sends; a send the system refuses is a network Failure.
    void sending(const std::function<void()> &step);
    // Runs the event loop until the gate closes. A send that fails while a reply is
    // answered ends the wait with a network Failure.
    void waitForQuiet();

private:
    devicelink::DeviceLink m_link;
    std::optional<QString> m_replyError;
    QEventLoop *m_loop = nullptr;
};

} // namespace quvctl
