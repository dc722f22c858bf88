#pragma once

#include "DeviceAddress.h"
#include "FirmwareFile.h"
#include "FirmwareTransfer.h"
#include "GatedLink.h"

#include <QString>
#include <functional>

namespace quvctl {

struct FlashResult {
    bool ok = false;
    QString text; // "Update erfolgreich", or "Update fehlgeschlagen: " and why
    int blocks = 0;
    qint64 elapsedMs = 0;
};

// The updater's transfer to one device after the other, on one endpoint: "UPD_PREPAR",
// one block per reply, "UPD_START" after the last acknowledgement. A device fails when
// its gate closes (4000 ms without a datagram) before that.
class Flash : public GatedLink {
public:
    // Acknowledged blocks of the count, after each acknowledgement and at the ready reply.
    using Progress = std::function<void(int acknowledged, int count)>;

    Flash(const LinkOptions &options, const quvflash::FirmwareFile &firmware);

    FlashResult flash(const DeviceAddress &device, const Progress &progress = {});

protected:
    void handleReply(const devicelink::ReceiveBuffer &buffer, const QByteArray &datagram,
                     const QHostAddress &sender) override;

private:
    quvflash::FirmwareTransfer m_transfer;
    QString m_target;
    Progress m_progress;
    int m_count = 0;
};

} // namespace quvctl
