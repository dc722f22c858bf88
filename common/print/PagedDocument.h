#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace quv {

// Lays an HTML document out on the pages of a PDF writer or a printer and paints it, each
// page with a footer line: the text on the left, "Seite N von M" on the right. The device's
// own page size and margins hold; the footer takes the bottom of the printable area. False
// when the device cannot be painted on (a file that cannot be written, a printer that went
// away).
bool printPaged(QTextDocument &document, QPagedPaintDevice &device, const QString &footer);

// The A4 page of a report: portrait, 20 mm margins.
void setReportPage(QPagedPaintDevice &device);

} // namespace quv
