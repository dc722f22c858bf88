#pragma once

#include "ConfigImage.h"
#include "Endpoint.h"
#include "ReplyGate.h"

#include <QMainWindow>
#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace quv {
class Dialogs;
}

namespace terrava {

class MaskedEdit;
struct WindowValues;
class TForm2;
class TInfo;

// The configuration window: every field of one device configuration, the device search
// and list, upload and download, and the configuration files.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kSendBufferSize = 256;
    static constexpr int kUploadPacketSize = 235;

    // Opens the endpoint; raises quv::Error when the port cannot be bound.
    explicit TForm1(quv::Dialogs &dialogs, devicelink::LinkSettings link = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // Fields to CurrentImage, all or nothing; raises the conversion error.
    void CreateImage();
    // CurrentImage to fields.
    void UpdateData();

    // Handlers.
    void SeekClick();
    void DeviceListClick();
    void UploadClick();
    void DownloadClick();
    void DHCPClick();
    void IdUDPServer1UDPRead(const QByteArray &datagram, const QHostAddress &sender);
    void UDPTimeOutTimer();
    void ffnen1Click();
    void Speichern1Click();
    void Beenden1Click();
    void Info1Click();

    ConfigImage CurrentImage;
    std::array<uchar, kSendBufferSize> SendBuffer{};
    devicelink::Endpoint IdUDPServer1;
    devicelink::ReplyGate UDPTimeOut;
    bool AwaitingReply() const { return UDPTimeOut.AwaitingReply(); }

    // Channel grid.
    std::array<QCheckBox *, 4> ChAuto{};
    std::array<QCheckBox *, 4> ChPrio{};
    std::array<MaskedEdit *, 4> ChVol{};
    std::array<MaskedEdit *, 5> ChLev{}; // Ch1Lev .. Ch4Lev, ChMLev
    std::array<MaskedEdit *, 68> GroupFields{}; // by image slot: Ch1Sw1 .. Ch4Byt

    // Network and device block.
    MaskedEdit *Release;
    QCheckBox *DHCP;
    QLabel *Label15;
    QLabel *Label16;
    QLabel *Label17;
    MaskedEdit *IP_Address;
    MaskedEdit *Subnet;
    MaskedEdit *Gateway;
    MaskedEdit *KNXAddr;
    QLineEdit *DeviceName;

    // Device area.
    QPushButton *Seek;
    QListWidget *DeviceList;
    QPushButton *Upload;
    QPushButton *Download;

    QAction *ffnen1;
    QAction *Speichern1;
    QAction *Beenden1;
    QAction *Info1;

    TInfo *Info;
    TForm2 *Form2;

private:
    void buildGrid(QWidget *client);
    void buildNetworkBlock(QWidget *client);
    void buildDeviceArea(QWidget *client);
    void buildMenu();
    void applyDhcpVisibility();
    QString selectedAddress() const;
    WindowValues readValues() const;
    // Runs a handler through the error box.
    template<typename Fn>
    void guarded(Fn &&fn);

    quv::Dialogs &m_dialogs;
};

} // namespace terrava
