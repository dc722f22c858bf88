#include "terrava/ui/ConfigWindow.h"

#include "common/DottedQuad.h"
#include "common/Error.h"
#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "common/ui/DeviceListView.h"
#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/ui/SearchListView.h"
#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigFile.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/ui/Glyphs.h"
#include "terrava/ui/InfoDialog.h"
#include "terrava/ui/IpChangeQuestion.h"
#include "terrava/ui/MaskedEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <optional>
#include <utility>

namespace terrava {

using namespace devicelink;

namespace {

constexpr int kColumnX[5] = {96, 184, 272, 360, 448};
constexpr int kFieldWidth = 73;
constexpr int kFieldHeight = 21;
constexpr int kCaptionX = 16;

const quv::FileDialogSpec kFileDialog{QStringLiteral("quv (*.quv)"), QStringLiteral("quv")};

QLabel *caption(QWidget *parent, const QString &text, int x, int y, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A row caption left of the first column: the layout leaves it 78 pixels, drawn for a
// narrower 8-point font than most desktops have. A caption that would run under the
// first column's control is set closer, down to 80 % of its letter spacing.
QLabel *rowCaption(QWidget *parent, const QString &text, int y)
{
    constexpr int room = kColumnX[0] - kCaptionX - 2;
    QLabel *label = caption(parent, text, kCaptionX, y);
    if (label->width() > room) {
        QFont font = label->font();
        font.setLetterSpacing(QFont::PercentageSpacing, std::max(80, 100 * room / label->width()));
        label->setFont(font);
        label->adjustSize();
        label->resize(std::min(label->width(), room), label->height());
    }
    return label;
}

struct GroupSlotPlace {
    int channel; // 1..4
    int y;
};

// Where the field of a group-address slot stands: switching, dimming and value rows in
// blocks of five per channel, then the two status rows.
GroupSlotPlace groupSlotPlace(int slot)
{
    if (slot < 60) {
        constexpr int kRowBase[3] = {200, 328, 456};
        const int within = slot % 20;
        return {within / 5 + 1, kRowBase[slot / 20] + 24 * (within % 5)};
    }
    if (slot < 64)
        return {slot - 59, 584};
    return {slot - 63, 616};
}

} // namespace

template<typename Fn>
void ConfigWindow::guarded(Fn &&fn)
{
    quv::runHandler(m_dialogs, this, std::forward<Fn>(fn));
}

ConfigWindow::ConfigWindow(quv::Dialogs &dialogs, LinkSettings link, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_link(devicelink::kConfigGateMs, std::move(link)),
      m_discovery(m_link, devicelink::Discovery::For::Configuration), m_exchange(m_link)
{
    setObjectName(QStringLiteral("configWindow"));
    setWindowTitle(QStringLiteral("Quv4 - Konfig"));

    auto *client = new QWidget(this);
    client->setFixedSize(754, 646);
    // The layout's pixel grid was drawn for an 8-point font; larger ones clip the captions.
    QFont font = client->font();
    font.setPointSize(8);
    client->setFont(font);
    setCentralWidget(client);
    buildMenu();
    buildGrid(client);
    buildNetworkBlock(client);
    buildDeviceArea(client);
    // Fixed frame: the client area stays 754 by 646 below the menu.
    setFixedSize(754, 646 + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    quv::fitToScreen(*this);

    // The fields in the order of the table, and their start-up texts.
    for (const ConfigField &f : configFields())
        m_controls.push_back(client->findChild<QWidget *>(f.name));
    showValues(startupWindowValues());

    m_info = new InfoDialog(this);
    m_ipQuestion = new IpChangeQuestion(this);

    m_link.setSelection([this] { return selectedDevice(); });
    connect(&m_exchange, &ConfigExchange::imageReceived, this, &ConfigWindow::imageReceived);
    // Any answer of the device ends the wait for one.
    for (auto signal : {&ConfigExchange::packetSent, &ConfigExchange::startSent})
        connect(&m_exchange, signal, this, [this] { m_silenceText.clear(); });
    connect(&m_exchange, &ConfigExchange::imageReceived, this, [this] { m_silenceText.clear(); });
    connect(&m_link, &DeviceLink::gateClosed, this, [this] { guarded([this] { exchangeEnded(); }); });
    m_link.open();
}

ConfigWindow::~ConfigWindow() = default;

void ConfigWindow::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Datei"));
    QAction *openAction = file->addAction(QStringLiteral("Öffnen"));
    openAction->setObjectName(QStringLiteral("openAction"));
    QAction *saveAction = file->addAction(QStringLiteral("Speichern"));
    saveAction->setObjectName(QStringLiteral("saveAction"));
    QAction *quitAction = file->addAction(QStringLiteral("Beenden"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    QMenu *info = menuBar()->addMenu(QStringLiteral("Info"));
    QAction *infoAction = info->addAction(QStringLiteral("Info..."));
    infoAction->setObjectName(QStringLiteral("infoAction"));

    connect(openAction, &QAction::triggered, this, [this] { guarded([this] { openFile(); }); });
    connect(saveAction, &QAction::triggered, this, [this] { guarded([this] { saveFile(); }); });
    connect(quitAction, &QAction::triggered, this, [this] { guarded([this] { close(); }); });
    connect(infoAction, &QAction::triggered, this, [this] { guarded([this] { showInfo(); }); });
}

void ConfigWindow::buildGrid(QWidget *client)
{
    const QString heads[5] = {QStringLiteral("Channel 1"), QStringLiteral("Channel 2"), QStringLiteral("Channel 3"),
                              QStringLiteral("Channel 4"), QStringLiteral("Channel Master")};
    for (int c = 0; c < 5; ++c)
        caption(client, heads[c], kColumnX[c], 24);

    rowCaption(client, QStringLiteral("Automatik"), 48);
    rowCaption(client, QStringLiteral("Priorität-Master"), 88);
    rowCaption(client, QStringLiteral("Lautstärke"), 120);
    rowCaption(client, QStringLiteral("Pegel"), 160);
    rowCaption(client, QStringLiteral("Schalten"), 200);
    rowCaption(client, QStringLiteral("Dimmen"), 328);
    rowCaption(client, QStringLiteral("Wert"), 456);
    rowCaption(client, QStringLiteral("Status 1 Bit"), 584);
    rowCaption(client, QStringLiteral("Status 1 Byte"), 616);

    for (int c = 0; c < ConfigImage::kChannels; ++c) {
        const QString ch = QStringLiteral("Ch%1").arg(c + 1);
        checkField(client, ch + QStringLiteral("Auto"), QRect(kColumnX[c], 48, 17, 17));
        checkField(client, ch + QStringLiteral("Prio"), QRect(kColumnX[c], 88, 17, 17));
        maskedField(client, ch + QStringLiteral("Vol"), QRect(kColumnX[c], 120, kFieldWidth, kFieldHeight));
        maskedField(client, ch + QStringLiteral("Lev"), QRect(kColumnX[c], 160, kFieldWidth, kFieldHeight));
    }
    maskedField(client, QStringLiteral("ChMLev"), QRect(kColumnX[4], 160, kFieldWidth, kFieldHeight));

    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
        const GroupSlotPlace place = groupSlotPlace(slot);
        maskedField(client, groupFieldName(slot), QRect(kColumnX[place.channel - 1], place.y, kFieldWidth, kFieldHeight));
    }
}

MaskedEdit *ConfigWindow::maskedField(QWidget *client, const QString &name, const QRect &geometry)
{
    auto *field = new MaskedEdit(configField(name)->kind, &m_dialogs, client);
    field->setObjectName(name);
    field->setGeometry(geometry);
    return field;
}

QCheckBox *ConfigWindow::checkField(QWidget *client, const QString &name, const QRect &geometry, const QString &text)
{
    auto *box = new QCheckBox(text, client);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

void ConfigWindow::buildNetworkBlock(QWidget *client)
{
    constexpr int x = 584;
    const auto captionOf = [](const char *name) { return configField(QLatin1String(name))->caption; };
    caption(client, captionOf("Release"), x, 24);
    maskedField(client, QStringLiteral("Release"), QRect(x, 48, 41, kFieldHeight));
    caption(client, QStringLiteral("s"), x + 48, 51);

    m_dhcp = checkField(client, QStringLiteral("DHCP"), QRect(x, 96, 97, 17), captionOf("DHCP"));
    connect(m_dhcp, &QCheckBox::toggled, this, [this] { guarded([this] { applyDhcpVisibility(); }); });

    m_ipAddress = maskedField(client, QStringLiteral("IP_Address"), QRect(x, 136, 121, kFieldHeight));
    m_addressBlock = {
        caption(client, captionOf("IP_Address"), x, 120, QStringLiteral("ipAddressCaption")),
        m_ipAddress,
        caption(client, captionOf("Subnet"), x, 160, QStringLiteral("subnetCaption")),
        maskedField(client, QStringLiteral("Subnet"), QRect(x, 176, 121, kFieldHeight)),
        caption(client, captionOf("Gateway"), x, 200, QStringLiteral("gatewayCaption")),
        maskedField(client, QStringLiteral("Gateway"), QRect(x, 216, 121, kFieldHeight)),
    };
    caption(client, captionOf("KNXAddr"), x, 240);
    maskedField(client, QStringLiteral("KNXAddr"), QRect(x, 256, 81, kFieldHeight));
    caption(client, captionOf("DeviceName"), x, 280);
    auto *name = new QLineEdit(client);
    name->setObjectName(QStringLiteral("DeviceName"));
    name->setGeometry(x, 296, 153, kFieldHeight);
}

void ConfigWindow::buildDeviceArea(QWidget *client)
{
    constexpr int x = 440;
    constexpr int width = 313;
    m_searchButton = new QPushButton(QStringLiteral("Suchen"), client);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setGeometry(x, 328, width, 25);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });

    m_deviceList = new QListWidget(client);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setGeometry(x, 360, width, 97);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line is one text in one font: a search answered by a thousand devices measures
    // one line, not each.
    m_deviceList->setUniformItemSizes(true);
    connect(m_deviceList, &QListWidget::itemSelectionChanged, this, [this] { guarded([this] { selectionChanged(); }); });
    m_searchView = new SearchListView(m_discovery, *m_deviceList);

    m_uploadButton = new QPushButton(glyphIcon(Glyph::ArrowUp), QStringLiteral("Upload"), client);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setGeometry(x, 464, 129, 73);
    m_uploadButton->setIconSize(QSize(32, 32));
    m_uploadButton->setEnabled(false);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { guarded([this] { upload(); }); });

    m_downloadButton = new QPushButton(glyphIcon(Glyph::ArrowDown), QStringLiteral("Download"), client);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setGeometry(624, 464, 129, 73);
    m_downloadButton->setIconSize(QSize(32, 32));
    m_downloadButton->setEnabled(false);
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { guarded([this] { download(); }); });

    auto *picture = new DevicePicture(client);
    picture->setObjectName(QStringLiteral("devicePicture"));
    picture->setGeometry(x, 560, width, 81);
}

QHostAddress ConfigWindow::selectedDevice() const
{
    return quv::selectedDeviceAddress(*m_deviceList);
}

void ConfigWindow::applyDhcpVisibility()
{
    const bool show = !m_dhcp->isChecked();
    for (QWidget *w : m_addressBlock)
        w->setVisible(show);
}

void ConfigWindow::selectionChanged()
{
    const bool selected = quv::hasSelectedLine(*m_deviceList);
    m_uploadButton->setEnabled(selected);
    m_downloadButton->setEnabled(selected);
}

void ConfigWindow::search()
{
    m_uploadButton->setEnabled(false);
    m_downloadButton->setEnabled(false);
    m_silenceText.clear();
    m_searchView->clear();
    m_discovery.search();
}

bool ConfigWindow::confirmExchange()
{
    return m_searchView->confirmExchange(m_dialogs, this);
}

void ConfigWindow::exchangeStarted()
{
    m_silenceText = m_searchView->silenceText();
}

void ConfigWindow::exchangeEnded()
{
    // The gate closed: a device in another network that never answered is told about.
    const QString text = std::exchange(m_silenceText, QString());
    if (!text.isEmpty())
        m_dialogs.error(this, quv::applicationTitle(), text);
}

void ConfigWindow::imageReceived(const ConfigImage &image)
{
    m_currentImage = image;
    fieldsFromImage();
}

void ConfigWindow::upload()
{
    imageFromFields();
    if (!confirmExchange())
        return;
    const QHostAddress device = selectedDevice();
    const QString addressText = m_ipAddress->fieldText();
    const std::optional<QHostAddress> newAddress = quv::parseDottedQuad(QString(addressText).remove(QLatin1Char(' ')));
    m_ipQuestion->setWarning(newAddress ? newAddressWarning(*newAddress, device, m_discovery) : QString());
    bool sent = false;
    m_searchView->send([&] {
        sent = m_exchange.upload(m_currentImage, device, addressText, m_dhcp->isChecked(),
                                 [this] { return m_dialogs.execModal(*m_ipQuestion) == quv::ModalYes; });
    });
    if (sent)
        exchangeStarted();
}

void ConfigWindow::download()
{
    if (!confirmExchange())
        return;
    m_searchView->send([this] { m_exchange.download(selectedDevice()); });
    exchangeStarted();
}

WindowValues ConfigWindow::readValues() const
{
    WindowValues v;
    const std::vector<ConfigField> &fields = configFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const ConfigField &f = fields[i];
        switch (f.control) {
        case ConfigField::Control::CheckBox:
            *f.check(v) = static_cast<const QCheckBox *>(m_controls[i])->isChecked();
            break;
        case ConfigField::Control::PlainText:
            *f.text(v) = static_cast<const QLineEdit *>(m_controls[i])->text();
            break;
        case ConfigField::Control::Masked:
            *f.text(v) = static_cast<const MaskedEdit *>(m_controls[i])->fieldText();
            break;
        }
    }
    return v;
}

void ConfigWindow::showValues(const WindowValues &v)
{
    const std::vector<ConfigField> &fields = configFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const ConfigField &f = fields[i];
        switch (f.control) {
        case ConfigField::Control::CheckBox:
            static_cast<QCheckBox *>(m_controls[i])->setChecked(*f.check(v));
            break;
        case ConfigField::Control::PlainText:
            static_cast<QLineEdit *>(m_controls[i])->setText(*f.text(v));
            break;
        case ConfigField::Control::Masked:
            static_cast<MaskedEdit *>(m_controls[i])->setFieldText(*f.text(v));
            break;
        }
    }
    applyDhcpVisibility();
}

void ConfigWindow::imageFromFields()
{
    // A menu command leaves the field being typed in untouched: "1.2.3" must still count
    // as typed, its last group completed.
    if (auto *typing = qobject_cast<MaskedEdit *>(QApplication::focusWidget()); typing && isAncestorOf(typing))
        typing->completeTypedGroup();
    // encodeImage raises before anything is replaced: the image changes only whole.
    try {
        m_currentImage = encodeImage(readValues());
    } catch (const ConversionError &error) {
        // The cursor goes to the field that failed, onto the group that failed, where the
        // person mends it once the message is closed (a field hidden under DHCP cannot take it).
        auto *field = findChild<MaskedEdit *>(error.fieldName());
        if (field && field->isVisible() && field->isEnabled()) {
            field->setFocus(Qt::OtherFocusReason);
            field->setCursorPosition(int(std::max<qsizetype>(0, field->fieldText().indexOf(error.failedText()))));
        }
        throw;
    }
}

void ConfigWindow::fieldsFromImage()
{
    showValues(decodeImage(m_currentImage));
}

void ConfigWindow::saveFile()
{
    imageFromFields();
    QString name = m_dialogs.saveFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    quv::writeFileSafely(name, m_currentImage.toByteArray());
}

void ConfigWindow::openFile()
{
    QString name = m_dialogs.openFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    // A shorter file is ignored without a word; a longer one gives its first 218 bytes.
    const ConfigFileContents contents = readConfigFile(name);
    if (!contents.image)
        return;
    m_currentImage = *contents.image;
    fieldsFromImage();
}

void ConfigWindow::showInfo()
{
    m_dialogs.execModal(*m_info);
}

} // namespace terrava
