#pragma once

#include "terrava/core/EtsAssignment.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace terrava {

// What an ETS export would change in the group-address fields, before anything changes:
// each field that would get another address (its old and new address, the export's name
// and type), the refusals, the warnings and the export's rows that could not be read. "Übernehmen" accepts; with a refusal it is
// disabled, as quvctl ets import writes nothing then.
//
// Object names: "etsPreview", "etsChanges" (the table), "etsMessages", "etsSummary",
// "etsApply".
class EtsPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit EtsPreviewDialog(QWidget *parent = nullptr);

    // Fills the dialog for an assignment from an export; the export's file name goes into
    // the summary, its rows that could not be read below the warnings.
    void show(const EtsAssignment &assignment, const EtsExport &ets, const QString &exportName);

private:
    QLabel *m_summary = nullptr;
    QTableWidget *m_changes = nullptr;
    QPlainTextEdit *m_messages = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace terrava
