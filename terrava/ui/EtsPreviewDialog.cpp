#include "terrava/ui/EtsPreviewDialog.h"

#include "terrava/core/ImageCodec.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace terrava {

namespace {

QString addressText(GroupAddress value)
{
    return (value & 0x7fff) == 0 ? QStringLiteral("(leer)") : etsAddress(value).text();
}

} // namespace

EtsPreviewDialog::EtsPreviewDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("etsPreview"));
    setWindowTitle(QStringLiteral("ETS-Gruppenadressen zuordnen"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("etsSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_changes = new QTableWidget(0, 5, this);
    m_changes->setObjectName(QStringLiteral("etsChanges"));
    m_changes->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Bisher"), QStringLiteral("Neu"),
                                          QStringLiteral("Name im ETS-Export"), QStringLiteral("Typ")});
    m_changes->verticalHeader()->hide();
    m_changes->verticalHeader()->setDefaultSectionSize(m_changes->fontMetrics().height() + 6);
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(m_changes, 3);
    m_messages = new QPlainTextEdit(this);
    m_messages->setObjectName(QStringLiteral("etsMessages"));
    m_messages->setReadOnly(true);
    m_messages->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_messages, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("etsApply"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 520);
}

void EtsPreviewDialog::show(const EtsAssignment &assignment, const EtsExport &ets, const QString &exportName)
{
    QList<const EtsAssigned *> changing;
    for (const EtsAssigned &a : assignment.assigned)
        if (a.changes())
            changing.append(&a);
    m_changes->setRowCount(int(changing.size()));
    for (int row = 0; row < changing.size(); ++row) {
        const EtsAssigned &a = *changing[row];
        const QString cells[] = {etsFieldLabel(a.slot), addressText(a.before), a.address.text(), a.entry->name(),
                                 a.entry->typeText().isEmpty() ? QStringLiteral("(ohne Typ)") : a.entry->typeText()};
        for (int column = 0; column < 5; ++column)
            m_changes->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_changes->resizeColumnsToContents();
    QString summary = QStringLiteral("%1: %2 von %3 Feldern zugeordnet, %4 davon mit neuer Adresse.")
                          .arg(QFileInfo(exportName).fileName())
                          .arg(assignment.assigned.size())
                          .arg(ConfigImage::kGroupSlots)
                          .arg(changing.size());
    if (assignment.refused())
        summary += QStringLiteral("\nAbgewiesen: nichts wird übernommen. Die Adressen in der ETS berichtigen und neu "
                                  "exportieren.");
    else
        summary += QStringLiteral("\n\"Übernehmen\" füllt die Felder; gesendet wird nichts.");
    m_summary->setText(summary);
    QStringList lines;
    for (const QString &r : assignment.refusals)
        lines.append(QStringLiteral("Abgewiesen: ") + r);
    for (const QString &w : assignment.warnings)
        lines.append(QStringLiteral("Warnung: ") + w);
    for (const EtsRowFault &f : ets.faults)
        lines.append(QStringLiteral("Zeile %1 nicht lesbar: %2; übergangen").arg(f.line).arg(f.text));
    m_messages->setPlainText(lines.join(QLatin1Char('\n')));
    m_messages->setVisible(!lines.isEmpty());
    m_apply->setEnabled(!assignment.refused());
    m_apply->setDefault(!assignment.refused());
}

} // namespace terrava
