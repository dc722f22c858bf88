#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateSession.h"

#include <QWidget>

class QListWidget;
class QPushButton;

namespace quv {
class Dialogs;
}

namespace devicelink {
class SearchListView;
}

namespace quvflash {

class PercentGauge;

// The updater window: opens and checks a firmware file, searches for devices and carries
// the firmware to the selected one. The search and the update session do the work; the
// window wires its controls to them. Controls: "fileButton", "deviceList",
// "searchButton", "updateButton", "progressGauge".
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 469;
    static constexpr int kOuterHeight = 143;

    explicit UpdaterWindow(quv::Dialogs &dialogs, devicelink::LinkSettings link = {}, QWidget *parent = nullptr);
    ~UpdaterWindow() override;

    // For tests that cannot wait whole seconds, and to reach the endpoint from a fake device.
    devicelink::ReplyGate &gate() { return m_link.gate(); }
    quint16 localPort() const;
    const FirmwareFile &firmware() const { return m_firmware; }
    const UpdateSession &session() const { return m_session; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openFile();
    void search();
    void update();
    void applyUpdateRule();
    void transferStarted(int blockCount);
    void blockAcknowledged(int block);
    void succeeded();
    void failed();
    void placeOnScreen();

    quv::Dialogs &m_dialogs;
    FirmwareFile m_firmware;
    devicelink::DeviceLink m_link;
    devicelink::Discovery m_discovery;
    UpdateSession m_session;

    QPushButton *m_fileButton = nullptr;
    QListWidget *m_deviceList = nullptr;
    devicelink::SearchListView *m_searchView = nullptr;
    // An update of a device in another network: what to add to the failure when it never
    // answered.
    QString m_silenceText;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_updateButton = nullptr;
    PercentGauge *m_gauge = nullptr;
    bool m_placed = false;
};

} // namespace quvflash
