#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/ConfigImage.h"

#include <QByteArrayView>
#include <QMainWindow>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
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
// "saveAction", "printAction", "quitAction", "infoAction".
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
    // Before an upload or download: asks about an address several devices answer under.
    bool confirmExchange();
    // awaited: the keyword of the first reply the exchange waits for.
    void exchangeStarted(QByteArrayView awaited);
    void exchangeEnded();
    void imageReceived(const ConfigImage &image);

    quv::Dialogs &m_dialogs;
    ConfigImage m_currentImage;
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

    InfoDialog *m_info = nullptr;
    IpChangeQuestion *m_ipQuestion = nullptr;
};

} // namespace terrava
