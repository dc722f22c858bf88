#pragma once

#include "Endpoint.h"
#include "FirmwareFile.h"
#include "FirmwareTransfer.h"
#include "ReplyGate.h"

#include <QWidget>

class QListWidget;
class QPushButton;

namespace quv {
class Dialogs;
}

namespace quvflash {

class PercentGauge;

// The updater window: opens and checks a firmware file, searches for devices and carries
// the firmware to the selected one.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 469;
    static constexpr int kOuterHeight = 143;
    static constexpr int kTimeoutMs = 4000;

    explicit TForm1(quv::Dialogs &dialogs, devicelink::LinkSettings link = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    QPushButton *OpenFile = nullptr;
    QListWidget *DeviceList = nullptr;
    QPushButton *Search = nullptr;
    QPushButton *Update = nullptr;
    PercentGauge *ProgressBar1 = nullptr;

    void OpenFileClick();
    void SearchClick();
    void UpdateClick();
    void DeviceListClick();

    // For tests that cannot wait whole seconds, and to reach the endpoint from a fake device.
    devicelink::ReplyGate &gate() { return UDPTimeOUT; }
    quint16 localPort() const { return IdUDPServer1.localPort(); }
    const FirmwareFile &firmware() const { return m_firmware; }
    const FirmwareTransfer &transfer() const { return m_transfer; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void IdUDPServer1UDPRead(const QByteArray &datagram, const QHostAddress &sender);
    void UDPTimeOUTTimer();

    // Both act for the line selected when the reply came.
    void acknowledgement(const QString &selected);
    void readyReply(const QString &selected);
    void applyUpdateRule();
    QString selectedAddress() const;
    void placeOnScreen();

    quv::Dialogs &m_dialogs;
    FirmwareFile m_firmware;
    devicelink::Endpoint IdUDPServer1;
    devicelink::ReplyGate UDPTimeOUT;
    FirmwareTransfer m_transfer;
    bool m_placed = false;
};

} // namespace quvflash
