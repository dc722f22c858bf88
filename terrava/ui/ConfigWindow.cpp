#include "terrava/ui/ConfigWindow.h"

#include "common/DottedQuad.h"
#include "common/Error.h"
#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "devicelink/Keywords.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/ui/SearchListView.h"
#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigFile.h"
#include "terrava/ui/ConfigLayout.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/ui/ConfigPrint.h"
#include "terrava/ui/EtsMenu.h"
#include "terrava/ui/Glyphs.h"
#include "terrava/ui/InfoDialog.h"
#include "terrava/ui/IpChangeQuestion.h"
#include "terrava/ui/MaskedEdit.h"
#include "terrava/ui/SiteRunDialog.h"
#include "devicelink/jobs/JobBatch.h"
#include "terrava/site/BackupRuns.h"
#include "terrava/site/SiteBackup.h"
#include "terrava/site/SiteRestore.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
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

const quv::FileDialogSpec kFileDialog{QStringLiteral("quv (*.quv)"), QStringLiteral("quv")};

QLabel *caption(QWidget *parent, const QString &text, QPoint at, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

// A row caption left of the first column: the layout leaves it 78 pixels, drawn for a
// narrower 8-point font than most desktops have. A caption that would run under the
// first column's control is set closer, down to 80 % of its letter spacing.
QLabel *rowCaption(QWidget *parent, int row)
{
    const int room = ConfigLayout::rowCaptionRoom();
    QLabel *label = caption(parent, ConfigGrid::rowCaption(row), ConfigLayout::rowCaptionAt(row));
    if (label->width() > room) {
        QFont font = label->font();
        font.setLetterSpacing(QFont::PercentageSpacing, std::max(80, 100 * room / label->width()));
        label->setFont(font);
        label->adjustSize();
        label->resize(std::min(label->width(), room), label->height());
    }
    return label;
}

// Settings whose route table the window's search fills and a site's batch, on an endpoint
// of its own, reads.
LinkSettings withSharedRoutes(LinkSettings settings)
{
    if (!settings.routes)
        settings.routes = std::make_shared<RouteTable>();
    return settings;
}

// The search of a site's run waits at most so long for its gate to close.
constexpr int kSiteSearchLimitMs = 60000;

// The fields DHCP hides, with their captions.
constexpr NetworkRow kAddressBlock[] = {NetworkRow::IpAddress, NetworkRow::Subnet, NetworkRow::Gateway};

} // namespace

QWidget *ConfigWindow::FieldControls::widget() const
{
    if (check)
        return check;
    if (masked)
        return masked;
    return plain;
}

ConfigWindow::ConfigWindow(quv::Dialogs &dialogs, LinkSettings link, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_linkSettings(withSharedRoutes(std::move(link))),
      m_link(devicelink::kConfigGateMs, m_linkSettings),
      m_discovery(m_link, devicelink::Discovery::For::Configuration), m_exchange(m_link)
{
    setObjectName(QStringLiteral("configWindow"));
    setWindowTitle(QStringLiteral("Quv4 - Konfig"));

    auto *client = new QWidget(this);
    client->setFixedSize(ConfigLayout::clientSize());
    // The layout's pixel grid was drawn for an 8-point font; larger ones clip the captions.
    QFont font = client->font();
    font.setPointSize(8);
    client->setFont(font);
    setCentralWidget(client);
    buildMenu();
    buildFields(client);
    buildDeviceArea(client);
    // Fixed frame: the client area stays 754 by 646 below the menu.
    setFixedSize(ConfigLayout::clientSize() + QSize(0, menuBar()->sizeHint().height()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    quv::fitToScreen(*this);

    showValues(startupWindowValues());

    m_info = new InfoDialog(this);
    m_ipQuestion = new IpChangeQuestion(this);

    m_link.setSelection([this] { return selectedDevice(); });
    connect(&m_exchange, &ConfigExchange::imageReceived, this, &ConfigWindow::imageReceived);
    // Any answer of the device ends the wait for one.
    for (auto signal : {&ConfigExchange::packetSent, &ConfigExchange::startSent})
        connect(&m_exchange, signal, this, [this] { m_silenceText.clear(); });
    connect(&m_exchange, &ConfigExchange::imageReceived, this, [this] { m_silenceText.clear(); });
    connect(&m_link, &DeviceLink::gateClosed, this, quv::handler(m_dialogs, this, [this] { exchangeEnded(); }));
    m_link.open();
}

ConfigWindow::~ConfigWindow() = default;

void ConfigWindow::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Datei"));
    m_fileMenu = file;
    QAction *openAction = file->addAction(QStringLiteral("Öffnen"));
    openAction->setObjectName(QStringLiteral("openAction"));
    QAction *saveAction = file->addAction(QStringLiteral("Speichern"));
    saveAction->setObjectName(QStringLiteral("saveAction"));
    file->addSeparator();
    QAction *backupAction = file->addAction(QStringLiteral("Alle Geräte sichern…"));
    backupAction->setObjectName(QStringLiteral("backupSiteAction"));
    QAction *restoreAction = file->addAction(QStringLiteral("Sicherung zurückspielen…"));
    restoreAction->setObjectName(QStringLiteral("restoreSiteAction"));
    file->addSeparator();
    QAction *printAction = file->addAction(QStringLiteral("Drucken…"));
    printAction->setObjectName(QStringLiteral("printAction"));
    printAction->setShortcut(QKeySequence::Print);
    QAction *quitAction = file->addAction(QStringLiteral("Beenden"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    m_quitAction = quitAction;
    new EtsMenu(*this, *file, quitAction, m_dialogs);
    QMenu *info = menuBar()->addMenu(QStringLiteral("Info"));
    QAction *infoAction = info->addAction(QStringLiteral("Info..."));
    infoAction->setObjectName(QStringLiteral("infoAction"));

    connect(openAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { openFile(); }));
    connect(saveAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { saveFile(); }));
    connect(printAction, &QAction::triggered, this,
            quv::handler(m_dialogs, this, [this] {
                // What Save would write: a field that does not convert is named as there.
                imageFromFields();
                printConfiguration(m_dialogs, this, m_currentImage);
            }));
    connect(backupAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { backupSite(); }));
    connect(restoreAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { restoreSite(); }));
    connect(quitAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { close(); }));
    connect(infoAction, &QAction::triggered, this, quv::handler(m_dialogs, this, [this] { showInfo(); }));
}

void ConfigWindow::buildFields(QWidget *client)
{
    for (int column = 0; column < ConfigGrid::kColumns; ++column)
        caption(client, ConfigGrid::columnCaption(column), ConfigLayout::columnHeadingAt(column));
    for (int row = 0; row < ConfigGrid::kRows; ++row)
        rowCaption(client, row);

    m_fields.resize(configFields().size());
    for (const ConfigField *f : ConfigLayout::tabOrder())
        m_fields[size_t(f->index)] = makeControls(client, *f);

    connect(dhcpBox(), &QCheckBox::toggled, this, quv::handler(m_dialogs, this, [this] { applyDhcpVisibility(); }));
}

ConfigWindow::FieldControls ConfigWindow::makeControls(QWidget *client, const ConfigField &field)
{
    const ConfigLayout::Place place = ConfigLayout::place(field);
    FieldControls c;
    if (place.caption == ConfigLayout::Caption::Above)
        c.caption = caption(client, field.caption, place.captionAt, place.captionName);
    switch (field.control) {
    case ConfigField::Control::CheckBox:
        c.check = new QCheckBox(place.caption == ConfigLayout::Caption::OnControl ? field.caption : QString(), client);
        break;
    case ConfigField::Control::PlainText:
        c.plain = new QLineEdit(client);
        break;
    case ConfigField::Control::Masked:
        c.masked = new MaskedEdit(field.kind, &m_dialogs, client);
        break;
    }
    c.widget()->setObjectName(field.name);
    c.widget()->setGeometry(place.control);
    if (!field.unit.isEmpty())
        caption(client, field.unit, place.unitAt);
    return c;
}

const ConfigWindow::FieldControls &ConfigWindow::controls(const ConfigField &field) const
{
    return m_fields[size_t(field.index)];
}

QCheckBox *ConfigWindow::dhcpBox() const
{
    return controls(configField(NetworkRow::Dhcp)).check;
}

MaskedEdit *ConfigWindow::ipAddressField() const
{
    return controls(configField(NetworkRow::IpAddress)).masked;
}

void ConfigWindow::buildDeviceArea(QWidget *client)
{
    const ConfigLayout::DeviceArea area = ConfigLayout::deviceArea();
    m_searchButton = new QPushButton(QStringLiteral("Suchen"), client);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setGeometry(area.searchButton);
    connect(m_searchButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { search(); }));

    m_deviceList = new QListWidget(client);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setGeometry(area.deviceList);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line is one text in one font: a search answered by a thousand devices measures
    // one line, not each.
    m_deviceList->setUniformItemSizes(true);
    connect(m_deviceList, &QListWidget::itemSelectionChanged, this, quv::handler(m_dialogs, this, [this] { selectionChanged(); }));
    m_searchView = new SearchListView(m_discovery, *m_deviceList);

    m_uploadButton = new QPushButton(glyphIcon(Glyph::ArrowUp), QStringLiteral("Upload"), client);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setGeometry(area.uploadButton);
    m_uploadButton->setIconSize(QSize(32, 32));
    m_uploadButton->setEnabled(false);
    connect(m_uploadButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { upload(); }));

    m_downloadButton = new QPushButton(glyphIcon(Glyph::ArrowDown), QStringLiteral("Download"), client);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setGeometry(area.downloadButton);
    m_downloadButton->setIconSize(QSize(32, 32));
    m_downloadButton->setEnabled(false);
    connect(m_downloadButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { download(); }));

    auto *picture = new DevicePicture(client);
    picture->setObjectName(QStringLiteral("devicePicture"));
    picture->setGeometry(area.picture);
}

QHostAddress ConfigWindow::selectedDevice() const
{
    return devicelink::selectedDeviceAddress(*m_deviceList);
}

void ConfigWindow::applyDhcpVisibility()
{
    const bool show = !dhcpBox()->isChecked();
    for (NetworkRow row : kAddressBlock) {
        const FieldControls &c = controls(configField(row));
        c.caption->setVisible(show);
        c.widget()->setVisible(show);
    }
}

void ConfigWindow::selectionChanged()
{
    const bool selected = devicelink::hasSelectedLine(*m_deviceList);
    m_uploadButton->setEnabled(selected);
    m_downloadButton->setEnabled(selected);
}

// The buttons go off because the list is about to lose its lines; a new selection switches them on
// again. The stored notice is dropped as well, so that one left from an earlier exchange cannot
// appear when the gate closes after this search.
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

void ConfigWindow::exchangeStarted(QByteArrayView awaited)
{
    m_silenceText = m_searchView->silenceText(awaited, m_link.gate().interval());
}

void ConfigWindow::exchangeEnded()
{
    // The gate closed: a device that never answered is told about.
    const QString text = std::exchange(m_silenceText, QString());
    // The member has already been emptied, so if the gate closes again while the message is open,
    // the text is not shown twice.
    if (!text.isEmpty())
        m_dialogs.error(this, quv::applicationTitle(), text);
}

// The received image wins over the fields: anything typed since the download was started is
// overwritten.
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
    const QString addressText = ipAddressField()->fieldText();
    const std::optional<QHostAddress> newAddress = quv::parseDottedQuad(QString(addressText).remove(QLatin1Char(' ')));
    m_ipQuestion->setWarning(newAddress ? newAddressWarning(*newAddress, device, m_discovery) : QString());
    bool sent = false;
    m_searchView->send([&] {
        sent = m_exchange.upload(m_currentImage, device, addressText, dhcpBox()->isChecked(),
                                 [this] { return m_dialogs.execModal(*m_ipQuestion) == quv::ModalYes; });
    });
    if (sent)
        exchangeStarted(devicelink::kQuvUploadReady);
}

void ConfigWindow::download()
{
    if (!confirmExchange())
        return;
    m_searchView->send([this] { m_exchange.download(selectedDevice()); });
    exchangeStarted(devicelink::kQuvDownloadAck);
}

WindowValues ConfigWindow::readValues() const
{
    WindowValues v;
    for (const ConfigField &f : configFields()) {
        const FieldControls &c = controls(f);
        switch (f.control) {
        case ConfigField::Control::CheckBox: *f.check(v) = c.check->isChecked(); break;
        case ConfigField::Control::PlainText: *f.text(v) = c.plain->text(); break;
        case ConfigField::Control::Masked: *f.text(v) = c.masked->fieldText(); break;
        }
    }
    return v;
}

void ConfigWindow::showValues(const WindowValues &v)
{
    for (const ConfigField &f : configFields()) {
        const FieldControls &c = controls(f);
        switch (f.control) {
        case ConfigField::Control::CheckBox: c.check->setChecked(*f.check(v)); break;
        case ConfigField::Control::PlainText: c.plain->setText(*f.text(v)); break;
        case ConfigField::Control::Masked: c.masked->setFieldText(*f.text(v)); break;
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
        const ConfigField *failed = error.field();
        MaskedEdit *field = failed ? controls(*failed).masked : nullptr;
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

// Converting comes before the file dialog, so nobody picks a name for values that cannot be saved.
// Cancelling the dialog writes nothing, but m_currentImage already holds the fields' values.
void ConfigWindow::saveFile()
{
    imageFromFields();
    QString name = m_dialogs.saveFileName(this, kFileDialog);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kFileDialog.defaultSuffix);
    quv::writeFileSafely(name, m_currentImage.toByteArray());
}

// Image and fields are touched only once a whole image has been read; cancelling or a file that is
// too short leaves both as they were.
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
    // The image is replaced before the fields are refilled, because fieldsFromImage decodes
    // m_currentImage.
    m_currentImage = *contents.image;
    fieldsFromImage();
}

void ConfigWindow::showInfo()
{
    // The dialog was created once in the constructor and is run again each time.
    m_dialogs.execModal(*m_info);
}

devicelink::LinkOptions ConfigWindow::siteLinkOptions() const
{
    return {m_linkSettings, m_link.gate().interval()};
}

void ConfigWindow::setSiteRunning(bool running)
{
    centralWidget()->setEnabled(!running);
    for (QAction *action : m_fileMenu->actions()) {
        if (action == m_quitAction || action->isSeparator())
            continue;
        // What the file menu had enabled before the run comes back after it.
        if (running) {
            action->setProperty("enabledBeforeSiteRun", action->isEnabled());
            action->setEnabled(false);
        } else {
            action->setEnabled(action->property("enabledBeforeSiteRun").toBool());
        }
    }
}

void ConfigWindow::withPortReleased(const std::function<void()> &fn)
{
    // The run's batch binds the port on an endpoint of its own; the window's exchanges
    // wait meanwhile and take it back after.
    m_link.endpoint().close();
    try {
        fn();
    } catch (...) {
        try {
            m_link.open();
        } catch (const quv::Error &) {
        }
        throw;
    }
    m_link.open();
}

std::vector<SearchAnswer> ConfigWindow::siteAnswers(bool searchNow)
{
    if (!searchNow && !m_discovery.responses().empty())
        return listAnswers(m_discovery);
    bool finished = false;
    QEventLoop loop;
    const QMetaObject::Connection done = connect(&m_discovery, &Discovery::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kSiteSearchLimitMs, &loop, &QEventLoop::quit);
    try {
        search();
    } catch (...) {
        disconnect(done);
        throw;
    }
    if (!finished)
        loop.exec();
    disconnect(done);
    std::vector<SearchAnswer> answers = listAnswers(m_discovery);
    if (answers.empty() && !m_closing)
        m_dialogs.error(this, quv::applicationTitle(),
                        emptySearchLines(m_discovery.asked(), m_discovery.skipped()).join(QLatin1Char('\n')));
    return answers;
}

void ConfigWindow::backupSite()
{
    const QString folder = m_dialogs.folderName(this, QStringLiteral("Alle Geräte sichern: Ordner wählen"));
    if (folder.isEmpty())
        return;
    setSiteRunning(true);
    const auto controlsBack = qScopeGuard([this] {
        m_cancelSiteRun = {};
        setSiteRunning(false);
    });
    const std::vector<SearchAnswer> answers = siteAnswers(false);
    if (answers.empty())
        return;
    std::vector<DeviceAddress> devices;
    for (const SearchAnswer &a : answers)
        devices.push_back(DeviceAddress::fromAddress(a.address));
    devices = withoutRepeats(devices);
    // A folder of dated runs gets one more; any other folder is the backup itself.
    const QString runDir = site::nextRunFolder(folder, QDateTime::currentDateTime());
    site::SiteBackup backup(runDir, siteLinkOptions(), 1);

    SiteRunDialog dialog(QStringLiteral("Alle Geräte sichern"), this);
    dialog.startRun(QStringLiteral("Sichere %1 Geräte in %2 …").arg(devices.size()).arg(QDir::toNativeSeparators(runDir)),
                    int(devices.size()));
    bool cancelled = false;
    const auto cancel = [&backup, &cancelled] {
        cancelled = true;
        backup.cancel();
    };
    connect(&dialog, &SiteRunDialog::cancelRequested, this, cancel);
    m_cancelSiteRun = cancel;
    connect(&backup, &site::SiteBackup::unitDone, this, [&dialog](const site::SiteBackup::UnitResult &r) {
        dialog.addUnit(r.addressText, r.text, !r.ok);
    });
    connect(&backup, &site::SiteBackup::doubledAddress, this, [&dialog](const QString &warning) { dialog.addNote(warning); });
    dialog.show();
    withPortReleased([&] { backup.run(answers, devices); });
    m_cancelSiteRun = {};
    const QString counted =
        QStringLiteral("%1 von %2 Geräten gesichert").arg(backup.total() - backup.failed()).arg(backup.total());
    dialog.finishRun(cancelled ? QStringLiteral("Abgebrochen: %1; die übrigen behalten ihre frühere Sicherung.").arg(counted)
                               : counted);
    if (!m_closing)
        m_dialogs.execModal(dialog);
}

namespace {

// A restore's report as a line of the dialog, in the window's words; the unit named as
// the device list and the backup's lines name it.
void showRestoreReport(SiteRunDialog &dialog, const site::SiteRestore::Report &report)
{
    using Kind = site::SiteRestore::Report::Kind;
    const QString unit = quv::dottedQuadText(report.address);
    switch (report.kind) {
    case Kind::Note:
        dialog.addUnit(unit, report.text, false, {}, false);
        break;
    case Kind::Forced:
    case Kind::Sent:
        dialog.addUnit(unit, report.text, false);
        break;
    case Kind::Refused:
        dialog.addUnit(unit, report.text, true);
        break;
    case Kind::Failed:
        dialog.addUnit(unit,
                       report.ipChangeRefused.isEmpty()
                           ? report.text
                           : QStringLiteral("Die Konfiguration setzt die IP-Adresse %1 (DHCP aus); nichts gesendet: "
                                            "die Datei öffnen und mit Upload senden, das fragt nach")
                                 .arg(report.ipChangeRefused),
                       true);
        break;
    case Kind::Changes:
        dialog.addUnit(unit, report.text, report.refused, report.changes);
        break;
    }
}

} // namespace

void ConfigWindow::restoreSite()
{
    const QString chosen = m_dialogs.folderName(this, QStringLiteral("Sicherung zurückspielen: Ordner wählen"));
    if (chosen.isEmpty())
        return;
    // A folder of dated runs stands for its latest run.
    const QString dir = site::resolveBackupFolder(chosen);
    setSiteRunning(true);
    const auto controlsBack = qScopeGuard([this] {
        m_cancelSiteRun = {};
        setSiteRunning(false);
    });
    site::SiteRestore restore(dir, siteLinkOptions(), 1);
    QStringList folderNotes;
    site::SiteRestore::Hooks hooks;
    hooks.note = [&folderNotes](const QString &text) { folderNotes << text; };
    // Every file is read and checked before anything is sent or searched. Who answers
    // where is asked anew: the check is against the units as they are now.
    restore.read(false, hooks);
    std::vector<SearchAnswer> answers = siteAnswers(true);
    if (answers.empty())
        return;

    SiteRunDialog dialog(QStringLiteral("Sicherung zurückspielen"), this);
    const int total = int(restore.units().size());
    hooks.report = [&dialog](const site::SiteRestore::Report &report) { showRestoreReport(dialog, report); };
    hooks.warning = [&dialog](const QString &warning) { dialog.addNote(warning); };
    connect(&dialog, &SiteRunDialog::cancelRequested, this, [&restore] { restore.cancel(); });
    m_cancelSiteRun = [&restore] { restore.cancel(); };

    // First what it would change, unit by unit; nothing is sent.
    dialog.startRun(QStringLiteral("Vorschau aus %1: lade die jetzige Konfiguration von %2 Geräten, nichts wird gesendet …")
                        .arg(QDir::toNativeSeparators(dir))
                        .arg(total),
                    total);
    for (const QString &note : folderNotes)
        dialog.addNote(note);
    dialog.show();
    site::SiteRestore::Options preview;
    preview.dryRun = true;
    site::SiteRestore::Summary summary;
    withPortReleased([&] { summary = restore.run(answers, preview, hooks); });
    if (m_closing)
        return;
    if (summary.cancelled) {
        dialog.finishRun(QStringLiteral("Abgebrochen; nichts gesendet."));
        m_dialogs.execModal(dialog);
        return;
    }
    const qsizetype sendable = summary.total - summary.failed;
    dialog.offerRestore(
        sendable == 0 ? QStringLiteral("Vorschau: keines der %1 Geräte kann die Sicherung erhalten; nichts gesendet.").arg(total)
                      : QStringLiteral("Vorschau: %1 von %2 Geräten erhalten ihre Sicherung mit \"Zurückspielen\"; bis "
                                       "dahin ist nichts gesendet.")
                            .arg(sendable)
                            .arg(total),
        sendable > 0);
    if (m_dialogs.execModal(dialog) != quv::ModalYes || m_closing)
        return;

    // Then the files go out, each to the unit a new search shows to be the one saved.
    dialog.startRun(QStringLiteral("Spiele %1 Geräte aus %2 zurück …").arg(total).arg(QDir::toNativeSeparators(dir)), total);
    dialog.show();
    answers = siteAnswers(true);
    site::SiteRestore::Options send;
    send.verify = true;
    withPortReleased([&] { summary = restore.run(answers, send, hooks); });
    m_cancelSiteRun = {};
    if (m_closing)
        return;
    const QString counted =
        QStringLiteral("%1 von %2 Geräten wiederhergestellt").arg(summary.total - summary.failed).arg(summary.total);
    dialog.finishRun(summary.cancelled ? QStringLiteral("Abgebrochen: %1.").arg(counted) : counted);
    m_dialogs.execModal(dialog);
}

void ConfigWindow::closeEvent(QCloseEvent *event)
{
    // A site's run ends with the window: its jobs are cancelled, and it returns at once.
    if (m_cancelSiteRun) {
        m_closing = true;
        m_cancelSiteRun();
    }
    QMainWindow::closeEvent(event);
}

} // namespace terrava
