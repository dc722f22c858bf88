#include "quvflash/ui/UpdaterWindow.h"

#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/ui/SearchListView.h"
#include "quvflash/core/UpdateBatch.h"
#include "quvflash/ui/PercentGauge.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <utility>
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
    // Several lines (Ctrl-, Shift-click, Ctrl+A) are updated as a batch.
    m_deviceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    // After the list's own handling of the search's end (its marks).
    connect(&m_discovery, &devicelink::Discovery::finished, this,
            quv::handler(m_dialogs, this, [this] { batchSearchFinished(); }));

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
    if (m_batch) {
        // The batch's jobs end at once; the firmware goes once the batch has returned.
        m_closing = true;
        m_batch->cancel();
    } else {
        m_firmware.release();
    }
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
    m_updateButton->setEnabled(!m_batch && devicelink::hasSelectedLine(*m_deviceList) && m_firmware.isLoaded());
}

void UpdaterWindow::search()
{
    // What the lines showed of the last batch is forgotten with a search of the user's.
    m_lineStates.clear();
    m_rechecking = false;
    searchAgain();
}

void UpdaterWindow::searchAgain()
{
    m_updateButton->setEnabled(false);
    m_searchTips.clear();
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
    if (m_deviceList->selectedItems().size() > 1) {
        updateMany();
        return;
    }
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


void UpdaterWindow::updateMany()
{
    m_session.abandon();
    m_lineStates.clear();
    m_searchTips.clear();
    UpdateBatch batch(m_firmware);
    for (int row = 0; row < m_deviceList->count(); ++row) {
        QListWidgetItem *item = m_deviceList->item(row);
        if (!item->isSelected() || size_t(row) >= m_discovery.responses().size())
            continue;
        const devicelink::SearchResponse &response = m_discovery.responses()[size_t(row)];
        const devicelink::DeviceAddress device = devicelink::DeviceAddress::fromAddress(response.address);
        m_searchTips.insert(item, item->toolTip());
        LineState &state = m_lineStates[response.address.toIPv4Address()];
        state.firmwareBefore = response.text2;
        const devicelink::AnswerMarks marks = m_discovery.marks(size_t(row));
        // Which of the units under such an address would get the firmware is chance.
        if (marks.unitsAtAddress >= 2) {
            batch.refuse(device, devicelink::doubledAddressRefusal(marks.unitsAtAddress, response.address));
        } else {
            m_discovery.routeThrough(size_t(row));
            batch.add(device, marks.foreignNetwork.isEmpty() ? QString() : devicelink::foreignNetworkText(marks.foreignNetwork));
        }
    }
    connect(&batch, &UpdateBatch::unitChanged, this, [this, &batch](int index) {
        const UpdateBatch::Unit &unit = batch.units()[size_t(index)];
        LineState &state = m_lineStates[unit.device.address.toIPv4Address()];
        if (unit.stateText() == state.text)
            return;
        takeUnitState(state, unit);
        applyLineStates();
    });
    connect(&batch, &UpdateBatch::progress, this, [this](int acknowledged, int total) {
        if (m_gauge->maximum() != total)
            m_gauge->setMaximum(std::max(total, 1));
        m_gauge->setPositionLazily(acknowledged);
    });
    for (const UpdateBatch::Unit &unit : batch.units())
        takeUnitState(m_lineStates[unit.device.address.toIPv4Address()], unit);
    applyLineStates();
    m_gauge->setMaximum(std::max(batch.totalBlocks(), 1));
    m_gauge->setPosition(0);

    // While it runs, nothing else starts an exchange.
    m_batch = &batch;
    m_fileButton->setEnabled(false);
    m_searchButton->setEnabled(false);
    m_updateButton->setEnabled(false);
    batch.run(m_link.endpoint(), m_link.gate().interval());
    m_batch = nullptr;
    if (std::exchange(m_closing, false)) {
        m_firmware.release();
        return;
    }
    m_fileButton->setEnabled(true);
    m_searchButton->setEnabled(true);
    m_gauge->showHeldPosition();
    // The failed units stay selected, so that the next "Update" tries exactly them again.
    applyLineStates();
    applyUpdateRule();
    if (batch.failures() == 0)
        m_dialogs.information(this, quv::applicationTitle(), batch.summaryText());
    else
        m_dialogs.error(this, quv::applicationTitle(), batch.summaryText());
    // The updated units start anew: they are searched until each has answered. The lines
    // keep their states in view a moment first (the search empties the list until the
    // units have answered).
    m_rechecking = true;
    m_recheckClock.start();
    QTimer::singleShot(kRecheckDelayMs, this, quv::handler(m_dialogs, this, [this] {
                           if (m_rechecking)
                               searchAgain();
                       }));
}

void UpdaterWindow::takeUnitState(LineState &state, const UpdateBatch::Unit &unit) const
{
    state.text = unit.stateText();
    state.failed = unit.state == UpdateBatch::Unit::State::Failed;
    state.done = unit.state == UpdateBatch::Unit::State::Done;
    state.icon = stateIcon(unit);
}

QIcon UpdaterWindow::stateIcon(const UpdateBatch::Unit &unit) const
{
    using State = UpdateBatch::Unit::State;
    QStyle *style = m_deviceList->style();
    if (unit.state == State::Done)
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    if (unit.state == State::Failed)
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    // Waiting: an empty ring; under way: the share of its blocks confirmed, as a pie.
    const QSize size = m_deviceList->iconSize();
    const qreal ratio = m_deviceList->devicePixelRatio();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor colour = m_deviceList->palette().color(QPalette::Highlight);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (unit.state == State::Running) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPie(ring, 90 * 16, -unit.percent() * 360 * 16 / 100);
    }
    return QIcon(pixmap);
}

void UpdaterWindow::applyLineStates()
{
    if (m_lineStates.isEmpty())
        return;
    QPixmap blank(m_deviceList->iconSize() * m_deviceList->devicePixelRatio());
    blank.setDevicePixelRatio(m_deviceList->devicePixelRatio());
    blank.fill(Qt::transparent);
    QListWidgetItem *firstFailed = nullptr;
    for (int row = 0; row < m_deviceList->count(); ++row) {
        QListWidgetItem *item = m_deviceList->item(row);
        const auto it = m_lineStates.constFind(devicelink::addressOf(*item).toIPv4Address());
        if (it == m_lineStates.cend()) {
            // Its text starts where the others' do.
            if (item->icon().isNull())
                item->setIcon(QIcon(blank));
            if (!m_batch)
                item->setSelected(false);
            continue;
        }
        if (!m_searchTips.contains(item))
            m_searchTips.insert(item, item->toolTip());
        const QString searchTip = m_searchTips.value(item);
        // A reason's parts on lines of their own (a tooltip does not wrap), without those the
        // search's lines already tell.
        QStringList stateLines = QString(it->text).replace(QStringLiteral("; "), QStringLiteral("\n")).split(QLatin1Char('\n'));
        const QStringList searchLines = searchTip.split(QLatin1Char('\n'));
        stateLines.erase(std::remove_if(stateLines.begin() + 1, stateLines.end(),
                                        [&](const QString &line) { return searchLines.contains(line); }),
                         stateLines.end());
        const QString state = stateLines.join(QLatin1Char('\n'));
        item->setIcon(it->icon);
        item->setToolTip(searchTip.isEmpty() ? state : state + QLatin1Char('\n') + searchTip);
        if (!m_batch) {
            item->setSelected(it->failed);
            if (it->failed && !firstFailed)
                firstFailed = item;
        }
    }
    // The keyboard's place on the first line the next "Update" tries again.
    if (firstFailed)
        m_deviceList->setCurrentItem(firstFailed, QItemSelectionModel::NoUpdate);
}

void UpdaterWindow::batchSearchFinished()
{
    if (!m_rechecking)
        return;
    bool allAnswered = true;
    for (auto it = m_lineStates.begin(); it != m_lineStates.end(); ++it) {
        if (!it->done)
            continue;
        const QHostAddress address(it.key());
        const std::vector<size_t> rows = m_discovery.rowsStating(address);
        if (rows.empty()) {
            allAnswered = false;
            continue;
        }
        it->text = UpdateSession::succeededText() + QLatin1Char('\n')
            + firmwareChangeText(it->firmwareBefore, m_discovery.responses()[rows.front()].text2);
    }
    if (!allAnswered && m_recheckClock.elapsed() < kRecheckMs) {
        applyLineStates();
        QTimer::singleShot(0, this, quv::handler(m_dialogs, this, [this] {
                               if (m_rechecking)
                                   searchAgain();
                           }));
        return;
    }
    m_rechecking = false;
    for (auto it = m_lineStates.begin(); it != m_lineStates.end(); ++it)
        if (it->done && m_discovery.rowsStating(QHostAddress(it.key())).empty())
            it->text = UpdateSession::succeededText() + QStringLiteral("\nAntwortet seit dem Update nicht auf die Suche");
    applyLineStates();
}

} // namespace quvflash
