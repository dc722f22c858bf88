#include "quvflash/ui/UpdaterWindow.h"

#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "devicelink/ui/SearchListView.h"
#include "quvflash/ui/PercentGauge.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace quvflash {

UpdaterWindow::UpdaterWindow(quv::Dialogs &dialogs, devicelink::LinkSettings link, QWidget *parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_link(devicelink::kUpdateGateMs, std::move(link)),
      m_discovery(m_link, devicelink::Discovery::For::Update),
      m_session(m_link, m_firmware)
{
    setWindowTitle(QStringLiteral("Quv4 - Updater"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kOuterWidth, kOuterHeight);
    quv::fitToScreen(*this);

    m_fileButton = new QPushButton(QStringLiteral("File"), this);
    m_fileButton->setObjectName(QStringLiteral("fileButton"));
    m_fileButton->setGeometry(7, 7, 60, 20);

    m_deviceList = new QListWidget(this);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setGeometry(72, 7, 377, 78);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceList->setUniformItemSizes(true);
    m_searchView = new devicelink::SearchListView(m_discovery, *m_deviceList);

    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setGeometry(7, 33, 60, 20);

    m_updateButton = new QPushButton(QStringLiteral("Update"), this);
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_updateButton->setGeometry(7, 59, 60, 20);
    m_updateButton->setEnabled(false);

    m_gauge = new PercentGauge(this);
    m_gauge->setObjectName(QStringLiteral("progressGauge"));
    m_gauge->setGeometry(7, 91, 442, 16);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);

    setTabOrder(m_fileButton, m_deviceList);
    setTabOrder(m_deviceList, m_searchButton);
    setTabOrder(m_searchButton, m_updateButton);

    connect(m_fileButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { openFile(); }));
    connect(m_searchButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { search(); }));
    connect(m_updateButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { update(); }));
    connect(m_deviceList, &QListWidget::clicked, this, quv::handler(m_dialogs, this, [this] { applyUpdateRule(); }));
    connect(m_deviceList, &QListWidget::itemSelectionChanged, this,
            quv::handler(m_dialogs, this, [this] { applyUpdateRule(); }));

    m_link.setSelection([this] { return devicelink::selectedDeviceAddress(*m_deviceList); });
    connect(&m_session, &UpdateSession::transferStarted, this, &UpdaterWindow::transferStarted);
    connect(&m_session, &UpdateSession::blockAcknowledged, this, &UpdaterWindow::blockAcknowledged);
    connect(&m_session, &UpdateSession::succeeded, this, &UpdaterWindow::succeeded);
    connect(&m_session, &UpdateSession::failed, this, &UpdaterWindow::failed);

    // A port held by another program leaves the window without search; every later
    // send tries to open the endpoint again.
    quv::runHandler(m_dialogs, this, [this] {
        m_link.open();
        search();
    });
}

UpdaterWindow::~UpdaterWindow() = default;

quint16 UpdaterWindow::localPort() const
{
    return m_link.endpoint().localPort();
}

void UpdaterWindow::closeEvent(QCloseEvent *event)
{
    m_session.abandon();
    m_firmware.release();
    event->accept();
}

void UpdaterWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        placeOnScreen();
    }
}

void UpdaterWindow::placeOnScreen()
{
    // The size given is the outer one, frame and title bar included.
    quv::placeCentred(*this, QSize(kOuterWidth, kOuterHeight));
}

void UpdaterWindow::applyUpdateRule()
{
    m_updateButton->setEnabled(devicelink::hasSelectedLine(*m_deviceList) && m_firmware.isLoaded());
}

void UpdaterWindow::search()
{
    m_updateButton->setEnabled(false);
    m_silenceText.clear();
    m_searchView->clear();
    m_session.searchStarting();
    m_discovery.search();
}

void UpdaterWindow::openFile()
{
    const QString name =
        m_dialogs.openFileName(this, quv::FileDialogSpec{QStringLiteral("Firmware (*.fir)"), QString()});
    if (name.isEmpty())
        return;
    // With a file chosen the caption changes from "Quv4 - Updater" to what this updater has
    // always shown with a file open: "ZelmQuvUpdater - " and the file's name without its
    // folder. Those who flash units know the window by it, and it shows which file is in.
    // It is set before the file is read and kept whatever the outcome, so it names the
    // file last chosen, a refused one too.
    setWindowTitle(QStringLiteral("ZelmQuvUpdater - ") + QFileInfo(name).fileName());
    const FirmwareFile::LoadResult result = m_firmware.load(name);
    // The firmware a transfer was reading is gone: its next acknowledgement sends nothing.
    m_session.abandon();
    if (result.kind == FirmwareFile::LoadResult::Rejected)
        m_dialogs.error(this, quv::applicationTitle(), FirmwareFile::invalidFileText());
    else if (result.kind == FirmwareFile::LoadResult::ReadFailed)
        quv::showErrorBox(m_dialogs, this, result.errorText);
    applyUpdateRule();
}

void UpdaterWindow::update()
{
    if (!m_searchView->confirmExchange(m_dialogs, this))
        return;
    m_silenceText = m_searchView->mendText();
    m_searchView->send([this] { m_session.start(devicelink::selectedDeviceAddress(*m_deviceList)); });
}

void UpdaterWindow::transferStarted(int blockCount)
{
    m_silenceText.clear(); // the device answered
    // A new maximum would reset a position above it; it drops to the maximum instead.
    const int position = m_gauge->value();
    m_gauge->setMaximum(blockCount);
    m_gauge->setPosition(std::min(position, blockCount));
}

void UpdaterWindow::blockAcknowledged(int block)
{
    m_gauge->setPositionLazily(block);
}

void UpdaterWindow::succeeded()
{
    m_gauge->showHeldPosition();
    m_dialogs.information(this, quv::applicationTitle(), UpdateSession::succeededText());
}

void UpdaterWindow::failed()
{
    m_gauge->showHeldPosition();
    // "Update fehlgeschlagen", the reason; for a unit that never answered what to do.
    const QString mend = std::exchange(m_silenceText, QString());
    QString reason = m_session.failureText();
    reason[0] = reason[0].toUpper();
    QString text = UpdateSession::failedText() + QLatin1Char('\n') + reason + QLatin1Char('.');
    if (!mend.isEmpty())
        text += QStringLiteral("\n\n") + mend;
    m_dialogs.error(this, quv::applicationTitle(), text);
}

} // namespace quvflash
