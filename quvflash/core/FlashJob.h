#pragma once

#include "devicelink/jobs/DeviceJob.h"

#include <QElapsedTimer>

namespace devicelink {
struct Reply;
}

namespace quvflash {

class FirmwareFile;
class UpdateSession;

// The firmware update of one device through the updater's session: "UPD_PREPAR", a block
// per acknowledgement, "UPD_START" after the last. The result reads as the updater's:
// "Update erfolgreich", or "Update fehlgeschlagen: " and why. It draws nothing: the
// progress comes by signal.
//
// A device that falls silent during its transfer (after its ready reply) is tried again
// from "UPD_PREPAR" up to retries times; each try that fails so is told by tryFailed. A
// device that never gets ready, a send the system refuses and a firmware file the session
// refuses end the job at once.
//
// An acknowledgement counts only for the block under way and only when it came in after
// that block left; a ready reply only when it came in after the request (or the block)
// sent last. Any other fails the job, as does one coming after "UPD_START" while the job
// listens out its gate: "Update erfolgreich" comes when the gate has closed after it.
class FlashJob : public devicelink::DeviceJob {
    Q_OBJECT
public:
    FlashJob(const devicelink::DeviceAddress &device, const FirmwareFile &firmware, int retries = 0,
             QObject *parent = nullptr);
    ~FlashJob() override;

    bool mustListenOut() const override { return true; }

    // The blocks of the transfer, once it started.
    int blocks() const { return m_blocks; }
    // The try under way, or the last one: 1 for the first.
    int tries() const { return m_try; }
    // The time of the try under way, or of the last one.
    qint64 tryElapsedMs() const { return m_tryClock.elapsed(); }

Q_SIGNALS:
    // acknowledged of count blocks are confirmed (0 when the transfer starts).
    void progress(int acknowledged, int count);
    // A try fell silent during its transfer and the next one starts: its text, as a
    // result's, and its time.
    void tryFailed(const QString &text, qint64 elapsedMs);

protected:
    void begin(devicelink::DeviceLink &link) override;
    void fellSilent() override;
    QString failureText(const QString &reason) const override;

private:
    void startTry();
    bool admit(const devicelink::Reply &reply);

    const FirmwareFile &m_firmware;
    UpdateSession *m_session = nullptr; // owned as the job's exchange
    int m_retries;
    int m_try = 0;
    int m_blocks = 0;
    bool m_underWay = false;
    QElapsedTimer m_tryClock;
};

} // namespace quvflash
