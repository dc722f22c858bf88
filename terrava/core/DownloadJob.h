#pragma once

#include "devicelink/jobs/DeviceJob.h"
#include "terrava/core/ConfigImage.h"

namespace terrava {

// "QUV_DOWNLOAD_REQ" and the image of the reply "QUV_DOWNLOAD_ACK", through the
// configuration program's exchange. It ends once the gate has closed after the reply: a
// second reply meanwhile, a reply that came in before the request left, and any upload
// reply fail it.
class DownloadJob : public devicelink::DeviceJob {
    Q_OBJECT
public:
    explicit DownloadJob(const devicelink::DeviceAddress &device, QObject *parent = nullptr);

    // Once finished with success: the image (bytes the reply lacks read as zero) and the
    // reply's length.
    const ConfigImage &image() const { return m_image; }
    qsizetype replyLength() const { return m_replyLength; }
    // When the image states, with DHCP off, another address than the one asked: a note
    // naming both ("die Konfiguration nennt 192.168.1.250 als Adresse (DHCP aus), gefragt
    // war 192.168.1.251"). Empty otherwise.
    QString otherStatedAddress() const;
    // With it, such a reply fails the job (as out of order), as a backup needs: the reply
    // may be another unit's, answering from this one's address.
    void setStatedAddressRequired(bool required) { m_statedAddressRequired = required; }

protected:
    void begin(devicelink::DeviceLink &link) override;

private:
    ConfigImage m_image;
    qsizetype m_replyLength = 0;
    bool m_statedAddressRequired = false;
};

} // namespace terrava
