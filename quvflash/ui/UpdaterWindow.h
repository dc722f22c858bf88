#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateBatch.h"
#include "quvflash/core/UpdateSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>

#include <QWidget>

class QListWidget;
class QListWidgetItem;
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
// the firmware to the selected one, or to each of several selected lines at once (an
// update batch). The search, the update session and the batch do the work; the window
// wires its controls to them. Controls: "fileButton", "deviceList",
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
    devicelink::DeviceLink &link() { return m_link; }
    quint16 localPort() const;
    const FirmwareFile &firmware() const { return m_firmware; }
    const UpdateSession &session() const { return m_session; }
    // After a batch, the search is repeated until every updated unit answered, or this long.
    static constexpr int kRecheckMs = 60000;
    static constexpr int kRecheckDelayMs = 1000; // before the first of these searches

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
    void searchAgain();
    void updateMany();
    void batchSearchFinished();
    void applyLineStates();
    QIcon stateIcon(const UpdateBatch::Unit &unit) const;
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

    // The batch under way, and what the lines show of the last one: per unit address its
    // state icon and tooltip line, kept across the search that follows.
    UpdateBatch *m_batch = nullptr;
    bool m_closing = false;
    struct LineState {
        QIcon icon;
        QString text;
        bool failed = false;
        bool done = false;
        QString firmwareBefore; // the second text before the update, for a unit updated
    };
    // Takes a unit's state text, failed and done marks and icon into its line's state.
    void takeUnitState(LineState &state, const UpdateBatch::Unit &unit) const;
    QHash<quint32, LineState> m_lineStates;
    QHash<QListWidgetItem *, QString> m_searchTips; // the search's tooltip of a line in the batch
    // The search after a batch: repeated until each updated unit answered or time ran out.
    bool m_rechecking = false;
    QElapsedTimer m_recheckClock;
};

} // namespace quvflash
