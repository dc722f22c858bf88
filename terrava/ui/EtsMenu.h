#pragma once

#include "terrava/core/EtsExport.h"

#include <QObject>
#include <QPalette>
#include <map>
#include <optional>

class QAction;
class QMenu;

namespace quv {
class Dialogs;
}

namespace terrava {

class ConfigWindow;
class EtsPreviewDialog;
class MaskedEdit;

// The configuration window's ETS commands in its "Datei" menu: "ETS-Gruppenadressen
// zuordnen…" (an export, then the preview, "Übernehmen" fills the fields; nothing is
// sent) and "Für ETS exportieren…". While an export is loaded, each group-address field's
// tooltip tells the export's name and type for the address it holds, and a field whose
// address the export lacks or whose type does not fit is marked (an amber background).
//
// Object names: "etsImportAction", "etsExportAction"; a marked field has the property
// "etsMarked" true.
class EtsMenu : public QObject {
    Q_OBJECT
public:
    // Adds the two commands to the menu before the action "before" (at its end for none).
    EtsMenu(ConfigWindow &window, QMenu &menu, QAction *before, quv::Dialogs &dialogs);
    ~EtsMenu() override;

    // The colour of a marked field's background.
    static QColor markColor();

private:
    void importExport();
    void exportForEts();
    void showStatus(int slot);
    void showAllStatus();

    ConfigWindow &m_window;
    quv::Dialogs &m_dialogs;
    std::optional<EtsExport> m_export;
    EtsPreviewDialog *m_preview = nullptr;
    std::map<int, MaskedEdit *> m_fields; // slot -> its field
    std::map<int, QPalette> m_palettes;   // slot -> the field's own palette
};

} // namespace terrava
