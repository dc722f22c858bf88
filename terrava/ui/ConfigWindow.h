#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/jobs/LinkOptions.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/ConfigImage.h"

#include "devicelink/SearchAnswer.h"

#include <QByteArrayView>
#include <QMainWindow>
#include <functional>
#include <vector>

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

namespace devicelink {
class SearchListView;
}

namespace terrava {

class InfoDialog;
class IpChangeQuestion;
class MaskedEdit;
struct ConfigField;
struct WindowValues;

// The configuration window: every field of one device configuration, the device search
// and list, upload and download, and the configuration files. The exchanges themselves
// live in the device link, the discovery and the configuration exchange; the window wires
// its controls to them.
//
// Controls carry object names: the fields by their data names (Ch1Vol, IP_Address, ...),
// the others "searchButton", "deviceList", "uploadButton", "downloadButton", "openAction",
// "saveAction", "printAction", "backupSiteAction", "restoreSiteAction", "quitAction",
// "infoAction".
//
// "Alle Geräte sichern…" and "Sicherung zurückspielen…" run the site's backup and restore
// (site::SiteBackup, site::SiteRestore: what quvctl backup and restore run) on the units of
// the device list, searching first when it is empty (the backup), or on a new search (the
// restore, whose checks are about the units as they are now): the restore previews, then
// sends only after "Zurückspielen" and only to units a search made then shows to be the
// ones saved. While
// such a run is under way the window's other exchanges wait (its controls and the file
// menu are disabled) and the port is the run's; closing the window cancels the run.
class ConfigWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens the endpoint; raises quv::Error when the port cannot be bound.
    explicit ConfigWindow(quv::Dialogs &dialogs, devicelink::LinkSettings link = {}, QWidget *parent = nullptr);
    ~ConfigWindow() override;

    // Fields to the current image, all or nothing; raises the conversion error.
    void imageFromFields();
    // The current image to the fields.
    void fieldsFromImage();

    const ConfigImage &currentImage() const { return m_currentImage; }
    void setCurrentImage(const ConfigImage &image) { m_currentImage = image; }
    devicelink::DeviceLink &link() { return m_link; }
    const ConfigExchange &exchange() const { return m_exchange; }

private:
    // The controls of one configuration field: the one its kind takes, and the caption
    // above it if it has one.
    struct FieldControls {
        QCheckBox *check = nullptr;
        QLineEdit *plain = nullptr;
        MaskedEdit *masked = nullptr;
        QLabel *caption = nullptr;
        QWidget *widget() const;
    };

    // The grid's headings and every field's controls, where the layout puts them.
    void buildFields(QWidget *client);
    FieldControls makeControls(QWidget *client, const ConfigField &field);
    const FieldControls &controls(const ConfigField &field) const;
    QCheckBox *dhcpBox() const;
    MaskedEdit *ipAddressField() const;
    void buildDeviceArea(QWidget *client);
    void buildMenu();
    void applyDhcpVisibility();
    QHostAddress selectedDevice() const;
    WindowValues readValues() const;
    void showValues(const WindowValues &values);

    void search();
    void selectionChanged();
    void upload();
    void download();
    void openFile();
    void saveFile();
    void showInfo();
    void backupSite();
    void restoreSite();
    // The search's answers for a site's run: the device list's, or those of a search made
    // now (when asked, or when the list is empty), waited for. Empty when none answered,
    // after the window's note on why was shown.
    std::vector<devicelink::SearchAnswer> siteAnswers(bool searchNow);
    // While a site's run is under way: the window's controls and file menu disabled.
    void setSiteRunning(bool running);
    // Runs fn with the port released for the run's own batch, and takes it back after.
    void withPortReleased(const std::function<void()> &fn);
    devicelink::LinkOptions siteLinkOptions() const;
    // Before an upload or download: asks about an address several devices answer under.
    bool confirmExchange();
    // awaited: the keyword of the first reply the exchange waits for.
    void exchangeStarted(QByteArrayView awaited);
    void exchangeEnded();
    void imageReceived(const ConfigImage &image);

    void closeEvent(QCloseEvent *event) override;

    quv::Dialogs &m_dialogs;
    ConfigImage m_currentImage;
    // The link's settings, with the route table the search fills and a site's batch uses.
    devicelink::LinkSettings m_linkSettings;
    devicelink::DeviceLink m_link;
    devicelink::Discovery m_discovery;
    ConfigExchange m_exchange;

    // The controls of each configuration field, indexed as the table of fields.
    std::vector<FieldControls> m_fields;

    // Device area.
    QPushButton *m_searchButton = nullptr;
    QListWidget *m_deviceList = nullptr;
    devicelink::SearchListView *m_searchView = nullptr;
    // An upload or download with a device in another network: what to tell when it stays
    // silent, until its first answer.
    QString m_silenceText;
    QPushButton *m_uploadButton = nullptr;
    QPushButton *m_downloadButton = nullptr;

    QMenu *m_fileMenu = nullptr;
    QAction *m_quitAction = nullptr;
    // While a site's run is under way: ends it.
    std::function<void()> m_cancelSiteRun;
    bool m_closing = false;

    InfoDialog *m_info = nullptr;
    IpChangeQuestion *m_ipQuestion = nullptr;
};

} // namespace terrava
