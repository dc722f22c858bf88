#pragma once

#include "devicelink/jobs/DeviceAddress.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace devicelink {
class Endpoint;
class JobBatch;
} // namespace devicelink

namespace quvflash {

class FirmwareFile;
class FlashJob;

// The update of several units at once, as the updater window starts it: one flash job per
// unit on the batch runner, up to kParallel at once on one endpoint (the window's own),
// each unit's state as it goes, the blocks of all units together, and the summary at the
// end. A unit that must not be updated in a batch (two units answer under its address) is
// added as refused: it fails at once with its reason and gets nothing.
class UpdateBatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kParallel = 8;

    struct Unit {
        enum class State { Waiting, Running, Done, Failed };
        devicelink::DeviceAddress device;
        State state = State::Waiting;
        int acknowledged = 0; // blocks of this unit confirmed
        int blocks = 0;       // of its transfer, once it started
        QString reason;       // why it failed, without "Update fehlgeschlagen: "
        QString silenceNote;
        bool refused = false; // left out of the batch: nothing sent

        int percent() const { return blocks > 0 ? acknowledged * 100 / blocks : 0; }
        // Its state for the line's tooltip: "Wartet", "Update läuft: 42 %",
        // "Update erfolgreich", "Update fehlgeschlagen: " and why.
        QString stateText() const;
    };

    explicit UpdateBatch(const FirmwareFile &firmware, QObject *parent = nullptr);
    ~UpdateBatch() override;

    // A unit given twice counts once. silenceNote: what its failure for silence adds (for a
    // unit in another network, why; see DeviceJob::setSilenceNote).
    void add(const devicelink::DeviceAddress &device, const QString &silenceNote = QString());
    void refuse(const devicelink::DeviceAddress &device, const QString &reason);

    // Runs every job on the endpoint and returns when each has ended (or the batch was
    // cancelled); intervalMs is each unit's gate. The progress comes by signal meanwhile.
    void run(devicelink::Endpoint &endpoint, int intervalMs);
    // From within run() (a window closing): ends every job at once (see JobBatch::cancel).
    void cancel();

    const std::vector<Unit> &units() const { return m_units; }
    // The blocks of all units together that are to be sent (a unit that fails keeps its
    // share, so the gauge stays short of the end), and those confirmed so far.
    int totalBlocks() const;
    int acknowledgedBlocks() const { return m_acknowledged; }
    int failures() const;

    // "Update erfolgreich: 5 von 5 Geräten", or "Update fehlgeschlagen: 2 von 5 Geräten"
    // and a line per failed unit: its address and why.
    QString summaryText() const;

Q_SIGNALS:
    void unitChanged(int index);
    void progress(int acknowledged, int total);

private:
    int indexOf(const QHostAddress &address) const;

    const FirmwareFile &m_firmware;
    std::vector<Unit> m_units;
    std::vector<std::unique_ptr<FlashJob>> m_jobs;
    devicelink::JobBatch *m_batch = nullptr;
    int m_acknowledged = 0;
};

// A line's tooltip after the update, once the unit answered the search again with its
// second text: "Firmware vorher V1.00, jetzt V2.00", or "Firmware V1.00 unverändert".
QString firmwareChangeText(const QString &before, const QString &after);

} // namespace quvflash
