#pragma once

#include <QString>
#include <vector>

class QPagedPaintDevice;
class QTextDocument;

namespace quv {

// Lays HTML documents out on the pages of a PDF writer or a printer and paints them, each
// starting on a new page, every page with a footer line: the text on the left, "Seite N
// von M" on the right (counted over all documents). The device's own page size and
// margins hold; the footer takes the bottom of the printable area. False when the device
// cannot be painted on (a file that cannot be written, a printer that went away).
//
// A site's report is many short documents rather than one long one: Qt lays out and
// draws a document's page in a time that grows with the whole document.
bool printPaged(const std::vector<QTextDocument *> &documents, QPagedPaintDevice &device, const QString &footer);
bool printPaged(QTextDocument &document, QPagedPaintDevice &device, const QString &footer);

// The A4 page of a report: portrait, 20 mm margins.
void setReportPage(QPagedPaintDevice &device);

} // namespace quv
