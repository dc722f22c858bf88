#include "terrava/ui/ConfigPrint.h"

#include "common/BuildInfo.h"
#include "common/print/PagedDocument.h"
#include "common/ui/Dialogs.h"
#include "terrava/core/ConfigReport.h"

#include <QDate>
#include <QTextDocument>

namespace terrava {

bool printConfiguration(quv::Dialogs &dialogs, QWidget *parent, const ConfigImage &image)
{
    const QString title = QStringLiteral("Konfiguration %1").arg(decodeImage(image).deviceName);
    const QString footer = QStringLiteral("%1 · %2 · terrava %3")
                               .arg(title, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                                    QLatin1String(quv::kVersion));
    const QString html = ConfigPage{}.html(image);
    return dialogs.print(parent, title, [&](QPagedPaintDevice &device) {
        // A document of its own for each device: its layout follows the device's resolution.
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSize(9);
        document.setDefaultFont(font);
        document.setHtml(html);
        return quv::printPaged(document, device, footer);
    });
}

} // namespace terrava
