/*
 * Builds the main window of a configuration tool for a four-channel device and runs its exchanges
 * with devices over UDP. CurrentImage is the hub: CreateImage() encodes the fields into it and
 * UpdateData() decodes it back into them, and upload, download, open and save all pass through it.
 * The click handlers open the reply gate and send a first message; IdUDPServer1UDPRead() then
 * carries an exchange on from each matching reply until the timeout closes the gate. The
 * constructor builds all widgets before it opens the link.
 */
#include "Main.h"

#include "About.h"
#include "DeviceListView.h"
#include "Dialogs.h"
#include "Error.h"
#include "FileErrors.h"
#include "Glyphs.h"
#include "Handler.h"
#include "WindowValues.h"
#include "Keywords.h"
#include "MaskedEdit.h"
#include "PacketHeader.h"
#include "ReceiveBuffer.h"
#include "ip_adresse.h"

#include <QAction>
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
#include <cstring>

namespace terrava {

using namespace devicelink;

namespace {

// Columns are 88 pixels apart, so a field 73 wide leaves a gap of 15. The fifth column is the
// master's.
constexpr int kColumnX[5] = {96, 184, 272, 360, 448};
constexpr int kFieldWidth = 73;
constexpr int kFieldHeight = 21;
constexpr int kCaptionX = 16;

const quv::FileDialogSpec kFileDialog{QStringLiteral("quv (*.quv)"), QStringLiteral("quv")};

// Sized to its text with the font inherited from parent, so the parent's font must be set first.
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
        // A caption 90 pixels wide gets 100 * 78 / 90 = 86 %; one of 120 would get 65 and is held
        // at 80.
        font.setLetterSpacing(QFont::PercentageSpacing, std::max(80, 100 * room / label->width()));
        label->setFont(font);
        label->adjustSize();
        // After the second measurement the width is capped, so whatever still does not fit is cut
        // off instead of covering the first column.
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
    // Slots 0 to 59 are three blocks of twenty. Slot 27 is in block 1 with within = 7, so it
    // belongs to channel 7 / 5 + 1 = 2 and stands at y = 328 + 24 * 2 = 376.
    if (slot < 60) {
        constexpr int kRowBase[3] = {200, 328, 456};
        const int within = slot % 20;
        return {within / 5 + 1, kRowBase[slot / 20] + 24 * (within % 5)};
    }
    // Slots 60 to 63 and 64 to 67 map to channels 1 to 4 in order; 67 is the highest slot with a
    // column.
    if (slot < 64)
        return {slot - 59, 584};
    return {slot - 63, 616};
}

} // namespace

// The signal connections for menus, buttons, list and check box call their handlers through here.
// An exception such as the quv::Error from Speichern1Click() thus reaches runHandler before Qt,
// which does not support exceptions leaving a slot.
template<typename Fn>
void TForm1::guarded(Fn &&fn)
{
    quv::runHandler(m_dialogs, this, std::forward<Fn>(fn));
}

TForm1::TForm1(quv::Dialogs &dialogs, LinkSettings link, QWidget *parent)
    : QMainWindow(parent), IdUDPServer1(std::move(link)), UDPTimeOut(kReplyTimeoutMs), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quv4 - Konfig"));

    auto *client = new QWidget(this);
    client->setFixedSize(754, 646);
    // The layout's pixel grid was drawn for an 8-point font; larger ones clip the captions.
    QFont font = client->font();
    font.setPointSize(8);
    // Must precede the builders: captions measure their text as they are created, and rowCaption()
    // decides on its spacing from that.
    client->setFont(font);
    setCentralWidget(client);
    buildMenu();
    buildGrid(client);
    buildNetworkBlock(client);
    buildDeviceArea(client);
    // Fixed frame: the client area stays 754 by 646 below the menu.
    setFixedSize(754, 646 + menuBar()->sizeHint().height());
    // Without a screen the position is left to the window system. rect() has its origin at 0,0, so
    // its centre is the offset from the window's corner.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Both dialogs are created once, owned by the window and reused each time they are shown.
    Info = new TInfo(this);
    Form2 = new TForm2(this);

    connect(&UDPTimeOut, &ReplyGate::expired, this, &TForm1::UDPTimeOutTimer);
    // The handler is set before the link opens, and both come last, when the widgets that a
    // datagram can change exist.
    IdUDPServer1.setHandler([this](const QByteArray &d, const QHostAddress &from) { IdUDPServer1UDPRead(d, from); });
    IdUDPServer1.open();
}

TForm1::~TForm1() = default;

void TForm1::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Datei"));
    ffnen1 = file->addAction(QStringLiteral("Öffnen"));
    ffnen1->setObjectName(QStringLiteral("ffnen1"));
    Speichern1 = file->addAction(QStringLiteral("Speichern"));
    Speichern1->setObjectName(QStringLiteral("Speichern1"));
    Beenden1 = file->addAction(QStringLiteral("Beenden"));
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    QMenu *info = menuBar()->addMenu(QStringLiteral("Info"));
    Info1 = info->addAction(QStringLiteral("Info..."));
    Info1->setObjectName(QStringLiteral("Info1"));

    connect(ffnen1, &QAction::triggered, this, [this] { guarded([this] { ffnen1Click(); }); });
    connect(Speichern1, &QAction::triggered, this, [this] { guarded([this] { Speichern1Click(); }); });
    connect(Beenden1, &QAction::triggered, this, [this] { guarded([this] { Beenden1Click(); }); });
    connect(Info1, &QAction::triggered, this, [this] { guarded([this] { Info1Click(); }); });
}

void TForm1::buildGrid(QWidget *client)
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

    // Shared by the volume and level fields; each starts with the text 20 until an image is loaded
    // or the user edits it.
    auto numberField = [&](const QString &name, int x, int y) {
        auto *field = new MaskedEdit(FieldKind::Number, &m_dialogs, client);
        field->setObjectName(name);
        field->setGeometry(x, y, kFieldWidth, kFieldHeight);
        field->setFieldText(QStringLiteral("20"));
        return field;
    };

    for (int c = 0; c < 4; ++c) {
        const QString ch = QStringLiteral("Ch%1").arg(c + 1);
        ChAuto[c] = new QCheckBox(client);
        ChAuto[c]->setObjectName(ch + QStringLiteral("Auto"));
        ChAuto[c]->setGeometry(kColumnX[c], 48, 17, 17);
        ChPrio[c] = new QCheckBox(client);
        ChPrio[c]->setObjectName(ch + QStringLiteral("Prio"));
        ChPrio[c]->setGeometry(kColumnX[c], 88, 17, 17);
        ChVol[c] = numberField(ch + QStringLiteral("Vol"), kColumnX[c], 120);
        ChLev[c] = numberField(ch + QStringLiteral("Lev"), kColumnX[c], 160);
    }
    // The master has a level but no volume, automatic or priority control, so ChLev has five
    // entries where the other arrays are filled for four.
    ChLev[4] = numberField(QStringLiteral("ChMLev"), kColumnX[4], 160);

    // 68 slots: 3 blocks of 20, then 4 and 4 status addresses. The slot number also indexes
    // WindowValues::groups, so this order ties the fields to the values read and shown.
    for (int slot = 0; slot < 68; ++slot) {
        const GroupSlotPlace place = groupSlotPlace(slot);
        auto *field = new MaskedEdit(FieldKind::Group, &m_dialogs, client);
        field->setObjectName(groupFieldName(slot));
        field->setGeometry(kColumnX[place.channel - 1], place.y, kFieldWidth, kFieldHeight);
        field->setFieldText(QStringLiteral("  . .   "));
        GroupFields[size_t(slot)] = field;
    }
}

void TForm1::buildNetworkBlock(QWidget *client)
{
    constexpr int x = 584;
    caption(client, QStringLiteral("Umschaltpause"), x, 24);
    Release = new MaskedEdit(FieldKind::Number, &m_dialogs, client);
    Release->setObjectName(QStringLiteral("Release"));
    Release->setGeometry(x, 48, 41, kFieldHeight);
    Release->setFieldText(QStringLiteral("20"));
    caption(client, QStringLiteral("s"), x + 48, 51);

    DHCP = new QCheckBox(QStringLiteral("DHCP"), client);
    DHCP->setObjectName(QStringLiteral("DHCP"));
    DHCP->setGeometry(x, 96, 97, 17);
    // toggled also fires when UpdateData() changes the box, not only on a click by the user.
    connect(DHCP, &QCheckBox::toggled, this, [this] { guarded([this] { DHCPClick(); }); });

    auto addressField = [&](FieldKind kind, const QString &name, int y, int width, const QString &text) {
        auto *field = new MaskedEdit(kind, &m_dialogs, client);
        field->setObjectName(name);
        field->setGeometry(x, y, width, kFieldHeight);
        field->setFieldText(text);
        return field;
    };
    // Kept as members, unlike the other captions, because applyDhcpVisibility() hides them
    // together with their fields.
    Label15 = caption(client, QStringLiteral("IP-Adresse"), x, 120, QStringLiteral("Label15"));
    IP_Address = addressField(FieldKind::Ipv4, QStringLiteral("IP_Address"), 136, 121, QStringLiteral("192.168.001.250"));
    Label16 = caption(client, QStringLiteral("Subnet"), x, 160, QStringLiteral("Label16"));
    Subnet = addressField(FieldKind::Ipv4, QStringLiteral("Subnet"), 176, 121, QStringLiteral("255.255.255.000"));
    Label17 = caption(client, QStringLiteral("Gateway"), x, 200, QStringLiteral("Label17"));
    Gateway = addressField(FieldKind::Ipv4, QStringLiteral("Gateway"), 216, 121, QStringLiteral("192.168.001.001"));
    caption(client, QStringLiteral("KNX phy.Adresse"), x, 240);
    KNXAddr = addressField(FieldKind::Individual, QStringLiteral("KNXAddr"), 256, 81, QStringLiteral("15.15.255"));
    caption(client, QStringLiteral("Gerätename"), x, 280);
    DeviceName = new QLineEdit(QStringLiteral("4_fold_Quv"), client);
    DeviceName->setObjectName(QStringLiteral("DeviceName"));
    DeviceName->setGeometry(x, 296, 153, kFieldHeight);
}

void TForm1::buildDeviceArea(QWidget *client)
{
    constexpr int x = 440;
    constexpr int width = 313;
    Seek = new QPushButton(QStringLiteral("Suchen"), client);
    Seek->setObjectName(QStringLiteral("Seek"));
    Seek->setGeometry(x, 328, width, 25);
    connect(Seek, &QPushButton::clicked, this, [this] { guarded([this] { SeekClick(); }); });

    DeviceList = new QListWidget(client);
    DeviceList->setObjectName(QStringLiteral("DeviceList"));
    DeviceList->setGeometry(x, 360, width, 97);
    DeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line is one text in one font: a search answered by a thousand devices measures
    // one line, not each.
    DeviceList->setUniformItemSizes(true);
    connect(DeviceList, &QListWidget::itemSelectionChanged, this, [this] { guarded([this] { DeviceListClick(); }); });

    Upload = new QPushButton(glyphIcon(Glyph::ArrowUp), QStringLiteral("Upload"), client);
    Upload->setObjectName(QStringLiteral("Upload"));
    Upload->setGeometry(x, 464, 129, 73);
    Upload->setIconSize(QSize(32, 32));
    // Both transfers need a target, so Upload and Download stay disabled until DeviceListClick()
    // sees a selected line.
    Upload->setEnabled(false);
    connect(Upload, &QPushButton::clicked, this, [this] { guarded([this] { UploadClick(); }); });

    Download = new QPushButton(glyphIcon(Glyph::ArrowDown), QStringLiteral("Download"), client);
    Download->setObjectName(QStringLiteral("Download"));
    Download->setGeometry(624, 464, 129, 73);
    Download->setIconSize(QSize(32, 32));
    Download->setEnabled(false);
    connect(Download, &QPushButton::clicked, this, [this] { guarded([this] { DownloadClick(); }); });

    auto *picture = new QLabel(client);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(x, 560, width, 81);
    picture->setPixmap(devicePicture(width, 81));
    picture->setScaledContents(false);
    picture->setAlignment(Qt::AlignCenter);
}

QString TForm1::selectedAddress() const
{
    return quv::selectedDeviceAddress(*DeviceList);
}

void TForm1::applyDhcpVisibility()
{
    // Hidden fields keep their text, and readValues() still passes it on with DHCP checked. The
    // casts give the braced list one common element type.
    const bool show = !DHCP->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Label15), static_cast<QWidget *>(Label16),
                       static_cast<QWidget *>(Label17), static_cast<QWidget *>(IP_Address),
                       static_cast<QWidget *>(Subnet), static_cast<QWidget *>(Gateway)})
        w->setVisible(show);
}

void TForm1::DHCPClick()
{
    applyDhcpVisibility();
}

void TForm1::DeviceListClick()
{
    const bool selected = quv::hasSelectedLine(*DeviceList);
    Upload->setEnabled(selected);
    Download->setEnabled(selected);
}

void TForm1::SeekClick()
{
    // IdUDPServer1UDPRead() acts on replies only while the gate awaits one, so a request to it
    // goes before each first message.
    UDPTimeOut.request();
    Upload->setEnabled(false);
    Download->setEnabled(false);
    DeviceList->clear();
    IdUDPServer1.sendKeyword(QString::fromLatin1(kBroadcastText), kQuvSearchRequest);
}

// Carries every exchange forward one reply at a time. A search response adds a line to the list.
// In an upload, the answer to kQuvPrepare triggers kQuvStart, and the ready message triggers the
// packet that UploadClick() built. A download ends with one reply holding the image. The next
// message goes to the line selected when the reply arrives, not to an address remembered from the
// click.
void TForm1::IdUDPServer1UDPRead(const QByteArray &datagram, const QHostAddress &sender)
{
    if (UDPTimeOut.AwaitingReply()) {
        const ReceiveBuffer buffer(datagram);
        // The line selected at this moment: only the user changes the selection, and no
        // user event runs within this handler.
        const QString selected = selectedAddress();
        // Every test is made whatever the earlier ones gave; the keywords differ within
        // their lengths, so at most one matches.
        if (replyMatches(buffer, kQuvSearchResponse, sender, selected))
            DeviceList->addItem(deviceEntry(buffer));
        if (replyMatches(buffer, kQuvUploadAck, sender, selected))
            IdUDPServer1.sendKeyword(selected, kQuvStart);
        // SendBuffer still holds what the click stored, so edits made to the fields since then are
        // not sent.
        if (replyMatches(buffer, kQuvUploadReady, sender, selected))
            IdUDPServer1.sendPacket(selected, SendBuffer.data(), kUploadPacketSize);
        if (replyMatches(buffer, kQuvDownloadAck, sender, selected)) {
            // The image follows the keyword directly. It is stored first, since UpdateData() reads
            // it from CurrentImage.
            CurrentImage = ConfigImage(buffer.data() + kQuvDownloadAck.size());
            UpdateData();
        }
    }
    UDPTimeOut.restart();
}

// The wait ends without a message; datagrams that arrive later are ignored until the next request.
void TForm1::UDPTimeOutTimer()
{
    UDPTimeOut.close();
}

void TForm1::UploadClick()
{
    // An invalid field raises here, before SendBuffer is touched or anything is sent.
    CreateImage();
    // Clears what an earlier upload left, so bytes not covered by header and image are zero.
    SendBuffer.fill(0);
    PacketHeader::make(kQuvUpload, 1, 1, ConfigImage::kSize).writeTo(SendBuffer.data());
    std::memcpy(SendBuffer.data() + PacketHeader::kSize, CurrentImage.data(), ConfigImage::kSize);

    const QString address = selectedAddress();
    // The upload would give the device an address other than the one it is reached at, so Form2
    // must be answered with yes. With DHCP checked, nothing is asked. The two addresses are
    // compared as text. On refusal nothing is sent, though CurrentImage already holds the new
    // values.
    if (IP_Address->fieldText() != address && !DHCP->isChecked()) {
        if (m_dialogs.execModal(*Form2) != quv::MrYes)
            return;
    }
    UDPTimeOut.request();
    IdUDPServer1.sendKeyword(address, kQuvPrepare);
}

// The fields keep their values until the reply arrives, and UpdateData() then overwrites them all.
void TForm1::DownloadClick()
{
    const QString address = selectedAddress();
    UDPTimeOut.request();
    IdUDPServer1.sendKeyword(address, kQuvDownloadRequest);
}

// Takes the texts as the fields give them, without conversion or checks; encodeImage() rejects
// what it cannot encode by raising.
WindowValues TForm1::readValues() const
{
    WindowValues v;
    v.dhcp = DHCP->isChecked();
    v.ipAddress = IP_Address->fieldText();
    v.subnet = Subnet->fieldText();
    v.gateway = Gateway->fieldText();
    v.knxAddr = KNXAddr->fieldText();
    v.deviceName = DeviceName->text();
    v.release = Release->fieldText();
    for (int c = 0; c < 4; ++c) {
        v.autoMode[c] = ChAuto[c]->isChecked();
        v.prioMaster[c] = ChPrio[c]->isChecked();
        v.volume[c] = ChVol[c]->fieldText();
    }
    for (int i = 0; i < 5; ++i)
        v.level[i] = ChLev[i]->fieldText();
    for (int slot = 0; slot < 68; ++slot)
        v.groups[size_t(slot)] = GroupFields[size_t(slot)]->fieldText();
    return v;
}

void TForm1::CreateImage()
{
    // encodeImage raises before anything is replaced: CurrentImage changes only whole.
    CurrentImage = encodeImage(readValues());
}

void TForm1::UpdateData()
{
    const WindowValues v = decodeImage(CurrentImage);
    for (int c = 0; c < 4; ++c)
        ChAuto[c]->setChecked(v.autoMode[c]);
    for (int c = 0; c < 4; ++c)
        ChPrio[c]->setChecked(v.prioMaster[c]);
    DHCP->setChecked(v.dhcp);
    // Called directly as well, because setChecked emits toggled only when the state changes.
    applyDhcpVisibility();
    for (int c = 0; c < 4; ++c)
        ChVol[c]->setFieldText(v.volume[c]);
    for (int i = 0; i < 5; ++i)
        ChLev[i]->setFieldText(v.level[i]);
    Release->setFieldText(v.release);
    IP_Address->setFieldText(v.ipAddress);
    Subnet->setFieldText(v.subnet);
    Gateway->setFieldText(v.gateway);
    KNXAddr->setFieldText(v.knxAddr);
    DeviceName->setText(v.deviceName);
    for (int slot = 0; slot < 68; ++slot)
        GroupFields[size_t(slot)]->setFieldText(v.groups[size_t(slot)]);
}

void TForm1::Speichern1Click()
{
    // Encoding comes before the file dialog, so an invalid field raises before the user is asked
    // for a name. Cancelling the dialog leaves the new image in CurrentImage.
    CreateImage();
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
    const qint64 written = file.write(reinterpret_cast<const char *>(CurrentImage.data()), ConfigImage::kSize);
    // commit() is reached only after a full write; it is the step that replaces the old file.
    if (written != ConfigImage::kSize || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw quv::Error(quv::fileCreateErrorText(name, reason));
    }
}

void TForm1::ffnen1Click()
{
    QString name = m_dialogs.openFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    // Same suffix rule as for saving, so a name typed without one finds the file saved that way.
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw quv::Error(quv::fileOpenErrorText(name, file.errorString()));
    const QByteArray bytes = file.read(ConfigImage::kSize);
    file.close();
    // A shorter file is ignored without a word; a longer one gives its first 218 bytes.
    if (bytes.size() != ConfigImage::kSize)
        return;
    // From here on the path is that of a download: image first, then the fields. Nothing is sent
    // to a device.
    CurrentImage = ConfigImage::fromBytes(bytes);
    UpdateData();
}

void TForm1::Beenden1Click()
{
    close();
}

void TForm1::Info1Click()
{
    m_dialogs.execModal(*Info);
}

} // namespace terrava
