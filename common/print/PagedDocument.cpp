#include "common/print/PagedDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

namespace quv {

void setReportPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
}

bool printPaged(const std::vector<QTextDocument *> &documents, QPagedPaintDevice &device, const QString &footer)
{
    QPainter painter;
    if (documents.empty() || !painter.begin(&device))
        return false;
    const QRectF area(QPointF(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    const QFont footerFont(documents.front()->defaultFont().family(), 8);
    const QFontMetricsF metrics(footerFont, &device);
    const qreal footerHeight = metrics.height() * 2.5;
    const QSizeF body(area.width(), area.height() - footerHeight);
    int pages = 0;
    for (QTextDocument *document : documents) {
        // Measured in the device's own units, so its point sizes print as points.
        document->documentLayout()->setPaintDevice(&device);
        document->setPageSize(body);
        pages += document->pageCount();
    }
    int number = 0;
    for (QTextDocument *document : documents) {
        for (int page = 0; page < document->pageCount(); ++page) {
            if (number > 0 && !device.newPage())
                return false;
            ++number;
            painter.save();
            painter.translate(0, -page * body.height());
            document->drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
            painter.restore();
            painter.setFont(footerFont);
            const QRectF line(0, area.height() - metrics.height(), area.width(), metrics.height());
            const qreal rule = line.top() - metrics.height() * 0.5;
            painter.drawLine(QPointF(0, rule), QPointF(area.width(), rule));
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Seite %1 von %2").arg(number).arg(pages));
        }
    }
    return painter.end();
}

bool printPaged(QTextDocument &document, QPagedPaintDevice &device, const QString &footer)
{
    return printPaged(std::vector<QTextDocument *>{&document}, device, footer);
}

} // namespace quv
