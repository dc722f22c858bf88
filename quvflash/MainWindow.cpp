/*
 * Runs the updater window, in which button clicks, incoming datagrams and one timeout together
 * drive a firmware update. A search fills the device list, a loaded file plus a selected line
 * enables the update, and the replies then push the transfer on block by block. The reply gate
 * links these parts: a request opens it, datagrams are acted on only while it awaits a reply, and
 * its expiry ends the exchange. The transfer's quiet flag decides whether that expiry is reported
 * as a failure.
 */
#include "MainWindow.h"

#include "DeviceListView.h"
#include "Dialogs.h"
#include "Handler.h"
#include "Keywords.h"
#include "PercentGauge.h"
#include "ReceiveBuffer.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace quvflash {

namespace {
const QString kInvalidFile = QStringLiteral("Ungültige Firmwaredatei");
const QString kSuccess = QStringLiteral("Update erfolgreich");
const QString kFailure = QStringLiteral("Update fehlgeschlagen");
} // namespace

// m_transfer keeps references to m_firmware and IdUDPServer1, so both must stay declared before it
// in the class. FormCreate() comes last because it sends a search at once, and the replies need
// the list, the handler and the timeout connection in place.
TForm1::TForm1(quv::Dialogs &dialogs, devicelink::LinkSettings link, QWidget *parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      IdUDPServer1(std::move(link)),
      UDPTimeOUT(kTimeoutMs),
      m_transfer(m_firmware, IdUDPServer1)
{
    setWindowTitle(QStringLiteral("Quv4 - Updater"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kOuterWidth, kOuterHeight);

    OpenFile = new QPushButton(QStringLiteral("File"), this);
    OpenFile->setObjectName(QStringLiteral("OpenFile"));
    OpenFile->setGeometry(7, 7, 60, 20);

    DeviceList = new QListWidget(this);
    DeviceList->setObjectName(QStringLiteral("DeviceList"));
    DeviceList->setGeometry(72, 7, 377, 78);
    DeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    DeviceList->setUniformItemSizes(true);

    Search = new QPushButton(QStringLiteral("Search"), this);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setGeometry(7, 33, 60, 20);

    Update = new QPushButton(QStringLiteral("Update"), this);
    Update->setObjectName(QStringLiteral("Update"));
    Update->setGeometry(7, 59, 60, 20);
    Update->setEnabled(false);

    ProgressBar1 = new PercentGauge(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(7, 91, 442, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    setTabOrder(OpenFile, DeviceList);
    setTabOrder(DeviceList, Search);
    setTabOrder(Search, Update);

    connect(OpenFile, &QPushButton::clicked, this, &TForm1::OpenFileClick);
    connect(Search, &QPushButton::clicked, this, &TForm1::SearchClick);
    connect(Update, &QPushButton::clicked, this, &TForm1::UpdateClick);
    connect(DeviceList, &QListWidget::clicked, this, &TForm1::DeviceListClick);
    connect(DeviceList, &QListWidget::itemSelectionChanged, this, &TForm1::DeviceListClick);
    connect(&UDPTimeOUT, &devicelink::ReplyGate::expired, this, &TForm1::UDPTimeOUTTimer);
    IdUDPServer1.setHandler(
        [this](const QByteArray &datagram, const QHostAddress &sender) { IdUDPServer1UDPRead(datagram, sender); });

    FormCreate();
}

// The handler captures this, so it is taken away before the members it uses are destroyed.
TForm1::~TForm1()
{
    IdUDPServer1.setHandler({});
    IdUDPServer1.close();
}

void TForm1::FormCreate()
{
    m_firmware.release();
    UDPTimeOUT.setAwaitingReply(false);
    // A port held by another program leaves the window without search; every later
    // send tries to open the endpoint again.
    quv::runHandler(m_dialogs, this, [this] {
        IdUDPServer1.open();
        SearchClick();
    });
}

void TForm1::FormClose()
{
    m_transfer.abandon();
    m_firmware.release();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show places the window; showing it again leaves it where the user moved it.
    if (!m_placed) {
        m_placed = true;
        placeOnScreen();
    }
}

void TForm1::placeOnScreen()
{
    // The size given is the outer one, frame and title bar included.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // resize() takes the size without the frame. With margins of 8 left, right and bottom and 31
    // on top, the inside becomes 453 by 104.
    resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // move() positions a top-level window by its frame, so half the outer size centres it: a
        // centre of (960, 520) puts the corner at (726, 449).
        move(area.center() - QPoint(kOuterWidth / 2, kOuterHeight / 2));
    }
}

QString TForm1::selectedAddress() const
{
    return quv::selectedDeviceAddress(*DeviceList);
}

void TForm1::applyUpdateRule()
{
    Update->setEnabled(quv::hasSelectedLine(*DeviceList) && m_firmware.isLoaded());
}

// Connected to both the click and the selection change, so it can run twice for one click; it only
// recomputes the button state, which makes that harmless.
void TForm1::DeviceListClick()
{
    applyUpdateRule();
}

void TForm1::SearchClick()
{
    quv::runHandler(m_dialogs, this, [this] {
        UDPTimeOUT.request();
        // The list is emptied next, so no line is left to update until the user selects one again.
        Update->setEnabled(false);
        DeviceList->clear();
        // The timeout that ends the search is no failed update, and an acknowledgement
        // during the search belongs to no transfer.
        m_transfer.setQuietTimeout(true);
        m_transfer.abandon();
        IdUDPServer1.sendKeyword(QLatin1String(devicelink::kBroadcastText), devicelink::kUpdSearchRequest);
    });
}

void TForm1::OpenFileClick()
{
    quv::runHandler(m_dialogs, this, [this] {
        const QString name =
            m_dialogs.openFileName(this, quv::FileDialogSpec{QStringLiteral("Firmware (*.fir)"), QString()});
        if (name.isEmpty())
            return;
        setWindowTitle(QStringLiteral("ZelmQuvUpdater - ") + QFileInfo(name).fileName());
        // When the file cannot be opened, load() raises and keeps the old firmware. The lines
        // below are then skipped, and a transfer under way goes on with its blocks intact.
        const FirmwareFile::LoadResult result = m_firmware.load(name);
        // The firmware a transfer was reading is gone: its next acknowledgement sends nothing.
        m_transfer.abandon();
        if (result.kind == FirmwareFile::LoadResult::Rejected)
            m_dialogs.error(this, quv::applicationTitle(), kInvalidFile);
        else if (result.kind == FirmwareFile::LoadResult::ReadFailed)
            quv::showErrorBox(m_dialogs, this, result.errorText);
        // A rejected or unreadable file has already released the old firmware, so this also
        // disables the button after a failed load.
        applyUpdateRule();
    });
}

void TForm1::UpdateClick()
{
    quv::runHandler(m_dialogs, this, [this] {
        const QString target = selectedAddress();
        // The gate is opened before the keyword leaves, since a reply that finds it closed would
        // be ignored.
        UDPTimeOUT.request();
        m_transfer.start(target);
    });
}

void TForm1::IdUDPServer1UDPRead(const QByteArray &datagram, const QHostAddress &sender)
{
    if (UDPTimeOUT.AwaitingReply()) {
        const devicelink::ReceiveBuffer buffer(datagram);
        // Only the user changes the selection, and no user event runs within this handler.
        const QString selected = selectedAddress();
        if (devicelink::replyMatches(buffer, devicelink::kUpdSearchResponse, sender, selected))
            DeviceList->addItem(devicelink::deviceEntry(buffer));
        if (devicelink::replyMatches(buffer, devicelink::kUpdUploadAck, sender, selected))
            acknowledgement(selected);
        if (devicelink::replyMatches(buffer, devicelink::kUpdUploadReady, sender, selected))
            readyReply(selected);
    }
    // Runs for ignored datagrams too, so the timeout counts from the last datagram and not from
    // the request. An error raised while handling a reply leaves before this line.
    UDPTimeOUT.restart();
}

void TForm1::readyReply(const QString &selected)
{
    m_transfer.requireFirmware();
    const int position = ProgressBar1->value();
    const int count = m_transfer.ready(selected);
    // A new maximum would reset a position above it; it drops to the maximum instead.
    ProgressBar1->setMaximum(count);
    // After a transfer that ended at 200, one of 120 blocks shows 120, while one of 250 stays at
    // 200 until an acknowledgement moves it.
    ProgressBar1->setValue(std::min(position, count));
}

void TForm1::acknowledgement(const QString &selected)
{
    m_transfer.requireFirmware();
    if (!m_transfer.isUnderWay())
        return;
    // Read before advance(), which raises the block number; afterwards it would name the block
    // just sent, not the one confirmed.
    ProgressBar1->setPositionLazily(m_transfer.acknowledgedBlock());
    if (m_transfer.advance(selected)) {
        // Done before the message box opens, so that datagrams arriving while it is shown are
        // ignored.
        UDPTimeOUT.setAwaitingReply(false);
        m_dialogs.information(this, quv::applicationTitle(), kSuccess);
    }
}

void TForm1::UDPTimeOUTTimer()
{
    // Taken before close(), so that it tells the state the timeout met. The quiet flag covers one
    // timeout only: after a search or a success it is used up here without a message, while a
    // transfer that stalls shows the failure.
    const bool wasAwaiting = UDPTimeOUT.AwaitingReply();
    UDPTimeOUT.close();
    m_transfer.abandon();
    if (m_transfer.QuietTimeout())
        m_transfer.setQuietTimeout(false);
    else if (wasAwaiting)
        m_dialogs.error(this, quv::applicationTitle(), kFailure);
}

} // namespace quvflash
