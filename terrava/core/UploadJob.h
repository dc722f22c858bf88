#pragma once

#include "devicelink/jobs/DeviceJob.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <QList>

namespace terrava {

// The configuration upload as the window sends it: "QUV_PREPAR", on "QUV_UPLOAD_READY" the
// 235-byte packet, on "QUV_UPLOAD_ACK" "QUV_START"; with verify, then the download of the
// device's configuration and its comparison with the image sent. The question "IP-Adresse
// verändern?" is answered by changeIp: without it nothing is sent where the image would
// change the device's address.
//
// Only the reply its step awaits moves it on: the ready reply to "QUV_PREPAR", then the
// acknowledgement of the packet, then (with verify) one download reply of full length.
// Any other reply of the device, a second one, or one that came in before the datagram
// it would answer left fails the job; so does one while it listens out its gate after
// the last step.
class UploadJob : public devicelink::DeviceJob {
    Q_OBJECT
public:
    enum class Phase { Upload, Verify };

    UploadJob(const devicelink::DeviceAddress &device, const ConfigImage &image, const WindowValues &fields,
              bool changeIp, bool verify, QObject *parent = nullptr);

    // Where the job stands, or where it failed.
    Phase phase() const { return m_phase; }
    // Failed without sending anything: the address change was not confirmed.
    bool ipChangeRefused() const { return m_ipChangeRefused; }
    // Failed by the check: the offsets at which the device's configuration differs.
    const QList<int> &differing() const { return m_differing; }
    // Failed by the check: the read-back differs or is incomplete.
    bool checkFailed() const { return m_checkFailed; }
    const WindowValues &fields() const { return m_fields; }

Q_SIGNALS:
    // "QUV_START" has left: the configuration is sent (the check may follow).
    void uploaded();

protected:
    void begin(devicelink::DeviceLink &link) override;

private:
    bool admit(const devicelink::Reply &reply);

    ConfigImage m_image;
    WindowValues m_fields;
    bool m_changeIp;
    bool m_verify;
    Phase m_phase = Phase::Upload;
    bool m_ipChangeRefused = false;
    QList<int> m_differing;
    bool m_packetSent = false;
    bool m_checkFailed = false;
};

} // namespace terrava
