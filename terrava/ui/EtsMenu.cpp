#include "terrava/ui/EtsMenu.h"

#include "common/Error.h"
#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "terrava/core/AddressCodecs.h"
#include "terrava/core/EtsAssignment.h"
#include "terrava/core/EtsWrite.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/EtsPreviewDialog.h"
#include "terrava/ui/MaskedEdit.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace terrava {

namespace {

const quv::FileDialogSpec kExportFile{QStringLiteral("ETS-Gruppenadressen (*.xml *.csv);;Alle Dateien (*)"), QString()};
const quv::FileDialogSpec kImportFile{QStringLiteral("ETS-Gruppenadressen XML (*.xml);;ETS-Gruppenadressen CSV (*.csv)"),
                                      QStringLiteral("xml")};

QByteArray readExportFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw quv::Error(quv::fileOpenErrorText(name, file.errorString()));
    return file.readAll();
}

} // namespace

QColor EtsMenu::markColor()
{
    return QColor(255, 204, 128);
}

EtsMenu::EtsMenu(ConfigWindow &window, QMenu &menu, QAction *before, quv::Dialogs &dialogs)
    : QObject(&window), m_window(window), m_dialogs(dialogs)
{
    auto *importAction = new QAction(QStringLiteral("ETS-Gruppenadressen zuordnen…"), &menu);
    importAction->setObjectName(QStringLiteral("etsImportAction"));
    auto *exportAction = new QAction(QStringLiteral("Für ETS exportieren…"), &menu);
    exportAction->setObjectName(QStringLiteral("etsExportAction"));
    menu.insertAction(before, importAction);
    menu.insertAction(before, exportAction);
    menu.insertSeparator(before);
    connect(importAction, &QAction::triggered, this, quv::handler(m_dialogs, &m_window, [this] { importExport(); }));
    connect(exportAction, &QAction::triggered, this, quv::handler(m_dialogs, &m_window, [this] { exportForEts(); }));
    m_preview = new EtsPreviewDialog(&m_window);
}

EtsMenu::~EtsMenu() = default;

void EtsMenu::importExport()
{
    const QString name = m_dialogs.openFileName(&m_window, kExportFile);
    if (name.isEmpty())
        return;
    EtsExport ets;
    try {
        ets = readEtsExport(readExportFile(name));
    } catch (const quv::Error &e) {
        throw quv::Error(QStringLiteral("%1: %2").arg(name, e.text()));
    }
    // The fields as they stand; a field that does not convert is told about as on saving.
    m_window.imageFromFields();
    m_export = std::move(ets);
    if (m_fields.empty())
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
            if (MaskedEdit *field = m_window.findChild<MaskedEdit *>(groupFieldName(slot))) {
                m_fields[slot] = field;
                m_palettes[slot] = field->palette();
                connect(field, &QLineEdit::textChanged, this, [this, slot] { showStatus(slot); });
            }
    const ConfigImage image = m_window.currentImage();
    const EtsAssignment assignment = assignEtsAddresses(image, *m_export, deviceNameFromBytes(image.nameBytes()));
    m_preview->show(assignment, *m_export, name);
    if (m_dialogs.execModal(*m_preview) == QDialog::Accepted && !assignment.refused()) {
        m_window.setCurrentImage(assignment.applied(image));
        m_window.fieldsFromImage();
    }
    showAllStatus();
}

void EtsMenu::exportForEts()
{
    m_window.imageFromFields();
    QString name = m_dialogs.saveFileName(&m_window, kImportFile);
    if (name.isEmpty())
        return;
    name = quv::withDefaultSuffix(name, kImportFile.defaultSuffix);
    const ConfigImage &image = m_window.currentImage();
    const QString unit = deviceNameFromBytes(image.nameBytes());
    const bool csv = name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    quv::writeFileSafely(name, csv ? etsExportCsv(image, unit) : etsExportXml(image, unit));
}

void EtsMenu::showStatus(int slot)
{
    MaskedEdit *field = m_fields.at(slot);
    EtsFieldStatus status;
    if (m_export) {
        try {
            status = etsFieldStatus(*m_export, slot, textToGroupAddress(field->fieldText()));
        } catch (const ConversionError &) {
            // A field being typed into: its own rules tell about it.
        }
    }
    field->setToolTip(status.text.isEmpty() ? QString() : QStringLiteral("ETS: ") + status.text);
    QPalette palette = m_palettes.at(slot);
    if (status.marked())
        palette.setColor(QPalette::Base, markColor());
    field->setPalette(palette);
    field->setProperty("etsMarked", status.marked());
}

void EtsMenu::showAllStatus()
{
    for (const auto &entry : m_fields)
        showStatus(entry.first);
}

} // namespace terrava
