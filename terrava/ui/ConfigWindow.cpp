#include "terrava/ui/ConfigWindow.h"

#include "common/Error.h"
#include "common/FileErrors.h"
#include "common/ui/DeviceListView.h"
#include "common/ui/Dialogs.h"
#include "common/ui/Handler.h"
#include "devicelink/Keywords.h"
#include "terrava/core/WindowValues.h"
#include "terrava/ui/Glyphs.h"
#include "terrava/ui/InfoDialog.h"
#include "terrava/ui/IpChangeQuestion.h"
#include "terrava/ui/MaskedEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSaveFile>
#include <algorithm>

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

// The device area's picture: a drawing of the four-channel amplifier.
QPixmap devicePicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(8, 10, width - 16, height - 20);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0x4A, 0x4F, 0x57));
    p.drawRoundedRect(body, 6, 6);
    for (int i = 0; i < 4; ++i) {
        const qreal x = body.left() + 20 + i * 40;
        p.setBrush(QColor(0x3C, 0xD0, 0x70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, body.center().y()), 6, 6);
    }
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(12);
    p.setFont(font);
    p.drawText(body.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ZELM QUV4"));
    return pixmap;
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
    : QMainWindow(parent), m_dialogs(dialogs), m_link(devicelink::kReplyGateMs, std::move(link)),
      m_discovery(m_link, devicelink::kQuvSearchRequest, devicelink::kQuvSearchResponse), m_exchange(m_link)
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

    m_info = new InfoDialog(this);
    m_ipQuestion = new IpChangeQuestion(this);

    m_link.setSelection([this] { return selectedDevice(); });
    connect(&m_discovery, &Discovery::found, this, &ConfigWindow::deviceFound);
    connect(&m_exchange, &ConfigExchange::imageReceived, this, &ConfigWindow::imageReceived);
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

    auto numberField = [&](const QString &name, int x, int y) {
        auto *field = new MaskedEdit(FieldKind::Number, &m_dialogs, client);
        field->setObjectName(name);
        field->setGeometry(x, y, kFieldWidth, kFieldHeight);
        field->setFieldText(QStringLiteral("20"));
        return field;
    };

    for (int c = 0; c < 4; ++c) {
        const QString ch = QStringLiteral("Ch%1").arg(c + 1);
        m_autoMode[c] = new QCheckBox(client);
        m_autoMode[c]->setObjectName(ch + QStringLiteral("Auto"));
        m_autoMode[c]->setGeometry(kColumnX[c], 48, 17, 17);
        m_prioMaster[c] = new QCheckBox(client);
        m_prioMaster[c]->setObjectName(ch + QStringLiteral("Prio"));
        m_prioMaster[c]->setGeometry(kColumnX[c], 88, 17, 17);
        m_volume[c] = numberField(ch + QStringLiteral("Vol"), kColumnX[c], 120);
        m_level[c] = numberField(ch + QStringLiteral("Lev"), kColumnX[c], 160);
    }
    m_level[4] = numberField(QStringLiteral("ChMLev"), kColumnX[4], 160);

    for (int slot = 0; slot < 68; ++slot) {
        const GroupSlotPlace place = groupSlotPlace(slot);
        auto *field = new MaskedEdit(FieldKind::Group, &m_dialogs, client);
        field->setObjectName(groupFieldName(slot));
        field->setGeometry(kColumnX[place.channel - 1], place.y, kFieldWidth, kFieldHeight);
        field->setFieldText(QStringLiteral("  . .   "));
        m_groups[size_t(slot)] = field;
    }
}

void ConfigWindow::buildNetworkBlock(QWidget *client)
{
    constexpr int x = 584;
    caption(client, QStringLiteral("Umschaltpause"), x, 24);
    m_switchingPause = new MaskedEdit(FieldKind::Number, &m_dialogs, client);
    m_switchingPause->setObjectName(QStringLiteral("Release"));
    m_switchingPause->setGeometry(x, 48, 41, kFieldHeight);
    m_switchingPause->setFieldText(QStringLiteral("20"));
    caption(client, QStringLiteral("s"), x + 48, 51);

    m_dhcp = new QCheckBox(QStringLiteral("DHCP"), client);
    m_dhcp->setObjectName(QStringLiteral("DHCP"));
    m_dhcp->setGeometry(x, 96, 97, 17);
    connect(m_dhcp, &QCheckBox::toggled, this, [this] { guarded([this] { applyDhcpVisibility(); }); });

    auto addressField = [&](FieldKind kind, const QString &name, int y, int width, const QString &text) {
        auto *field = new MaskedEdit(kind, &m_dialogs, client);
        field->setObjectName(name);
        field->setGeometry(x, y, width, kFieldHeight);
        field->setFieldText(text);
        return field;
    };
    m_ipAddressCaption = caption(client, QStringLiteral("IP-Adresse"), x, 120, QStringLiteral("ipAddressCaption"));
    m_ipAddress = addressField(FieldKind::Ipv4, QStringLiteral("IP_Address"), 136, 121, QStringLiteral("192.168.001.250"));
    m_subnetCaption = caption(client, QStringLiteral("Subnet"), x, 160, QStringLiteral("subnetCaption"));
    m_subnet = addressField(FieldKind::Ipv4, QStringLiteral("Subnet"), 176, 121, QStringLiteral("255.255.255.000"));
    m_gatewayCaption = caption(client, QStringLiteral("Gateway"), x, 200, QStringLiteral("gatewayCaption"));
    m_gateway = addressField(FieldKind::Ipv4, QStringLiteral("Gateway"), 216, 121, QStringLiteral("192.168.001.001"));
    caption(client, QStringLiteral("KNX phy.Adresse"), x, 240);
    m_knxAddress = addressField(FieldKind::Individual, QStringLiteral("KNXAddr"), 256, 81, QStringLiteral("15.15.255"));
    caption(client, QStringLiteral("Gerätename"), x, 280);
    m_deviceName = new QLineEdit(QStringLiteral("4_fold_Quv"), client);
    m_deviceName->setObjectName(QStringLiteral("DeviceName"));
    m_deviceName->setGeometry(x, 296, 153, kFieldHeight);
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

    m_uploadButton = new QPushButton(glyphIcon(Glyph::ArrowUp), QStringLiteral("uploadButton"), client);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setGeometry(x, 464, 129, 73);
    m_uploadButton->setIconSize(QSize(32, 32));
    m_uploadButton->setEnabled(false);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { guarded([this] { upload(); }); });

    m_downloadButton = new QPushButton(glyphIcon(Glyph::ArrowDown), QStringLiteral("downloadButton"), client);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setGeometry(624, 464, 129, 73);
    m_downloadButton->setIconSize(QSize(32, 32));
    m_downloadButton->setEnabled(false);
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { guarded([this] { download(); }); });

    auto *picture = new QLabel(client);
    picture->setObjectName(QStringLiteral("devicePicture"));
    picture->setGeometry(x, 560, width, 81);
    picture->setPixmap(devicePicture(width, 81));
    picture->setScaledContents(false);
    picture->setAlignment(Qt::AlignCenter);
}

QHostAddress ConfigWindow::selectedDevice() const
{
    return quv::selectedDeviceAddress(*m_deviceList);
}

void ConfigWindow::applyDhcpVisibility()
{
    const bool show = !m_dhcp->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_ipAddressCaption), static_cast<QWidget *>(m_subnetCaption),
                       static_cast<QWidget *>(m_gatewayCaption), static_cast<QWidget *>(m_ipAddress),
                       static_cast<QWidget *>(m_subnet), static_cast<QWidget *>(m_gateway)})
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
    m_deviceList->clear();
    m_discovery.search();
}

void ConfigWindow::deviceFound(const SearchResponse &response)
{
    quv::appendDeviceLine(*m_deviceList, response.line(), response.address);
}

void ConfigWindow::imageReceived(const ConfigImage &image)
{
    m_currentImage = image;
    fieldsFromImage();
}

void ConfigWindow::upload()
{
    imageFromFields();
    m_exchange.upload(m_currentImage, selectedDevice(), m_ipAddress->fieldText(), m_dhcp->isChecked(),
                      [this] { return m_dialogs.execModal(*m_ipQuestion) == quv::MrYes; });
}

void ConfigWindow::download()
{
    m_exchange.download(selectedDevice());
}

WindowValues ConfigWindow::readValues() const
{
    WindowValues v;
    v.dhcp = m_dhcp->isChecked();
    v.ipAddress = m_ipAddress->fieldText();
    v.subnet = m_subnet->fieldText();
    v.gateway = m_gateway->fieldText();
    v.knxAddr = m_knxAddress->fieldText();
    v.deviceName = m_deviceName->text();
    v.release = m_switchingPause->fieldText();
    for (int c = 0; c < 4; ++c) {
        v.autoMode[c] = m_autoMode[c]->isChecked();
        v.prioMaster[c] = m_prioMaster[c]->isChecked();
        v.volume[c] = m_volume[c]->fieldText();
    }
    for (int i = 0; i < 5; ++i)
        v.level[i] = m_level[i]->fieldText();
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        v.groups[size_t(slot)] = m_groups[size_t(slot)]->fieldText();
    return v;
}

void ConfigWindow::imageFromFields()
{
    // A menu command leaves the field being typed in untouched: "1.2.3" must still count
    // as typed, its last group completed.
    if (auto *typing = qobject_cast<MaskedEdit *>(QApplication::focusWidget()); typing && isAncestorOf(typing))
        typing->completeTypedGroup();
    // encodeImage raises before anything is replaced: the image changes only whole.
    m_currentImage = encodeImage(readValues());
}

void ConfigWindow::fieldsFromImage()
{
    const WindowValues v = decodeImage(m_currentImage);
    for (int c = 0; c < 4; ++c)
        m_autoMode[c]->setChecked(v.autoMode[c]);
    for (int c = 0; c < 4; ++c)
        m_prioMaster[c]->setChecked(v.prioMaster[c]);
    m_dhcp->setChecked(v.dhcp);
    applyDhcpVisibility();
    for (int c = 0; c < 4; ++c)
        m_volume[c]->setFieldText(v.volume[c]);
    for (int i = 0; i < 5; ++i)
        m_level[i]->setFieldText(v.level[i]);
    m_switchingPause->setFieldText(v.release);
    m_ipAddress->setFieldText(v.ipAddress);
    m_subnet->setFieldText(v.subnet);
    m_gateway->setFieldText(v.gateway);
    m_knxAddress->setFieldText(v.knxAddr);
    m_deviceName->setText(v.deviceName);
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        m_groups[size_t(slot)]->setFieldText(v.groups[size_t(slot)]);
}

void ConfigWindow::saveFile()
{
    imageFromFields();
    QString name = m_dialogs.saveFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    // Written beside the old file and renamed over it only when all 218 bytes are stored,
    // so a failed write never costs the file that was there.
    QSaveFile file(name);
    // Unbuffered, so a write that does not fit (a full disk) fails here where it is seen;
    // a buffered one can fail unnoticed inside commit() and still replace the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw quv::Error(quv::fileCreateErrorText(name, file.errorString()));
    const qint64 written = file.write(reinterpret_cast<const char *>(m_currentImage.data()), ConfigImage::kSize);
    if (written != ConfigImage::kSize || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw quv::Error(quv::fileCreateErrorText(name, reason));
    }
}

void ConfigWindow::openFile()
{
    QString name = m_dialogs.openFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw quv::Error(quv::fileOpenErrorText(name, file.errorString()));
    const QByteArray bytes = file.read(ConfigImage::kSize);
    file.close();
    // A shorter file is ignored without a word; a longer one gives its first 218 bytes.
    if (bytes.size() != ConfigImage::kSize)
        return;
    m_currentImage = ConfigImage::fromBytes(bytes);
    fieldsFromImage();
}

void ConfigWindow::showInfo()
{
    m_dialogs.execModal(*m_info);
}

} // namespace terrava
