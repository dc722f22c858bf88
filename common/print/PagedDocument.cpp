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

bool printPaged(QTextDocument &document, QPagedPaintDevice &device, const QString &footer)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The document measured in the device's own units, so its point sizes print as points.
    document.documentLayout()->setPaintDevice(&device);
    const QRectF area(QPointF(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    const QFont footerFont(document.defaultFont().family(), 8);
    painter.setFont(footerFont);
    const QFontMetricsF metrics(footerFont, &device);
    const qreal footerHeight = metrics.height() * 2.5;
    const QSizeF body(area.width(), area.height() - footerHeight);
    document.setPageSize(body);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage())
            return false;
        painter.save();
        painter.translate(0, -page * body.height());
        document.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
        painter.restore();
        painter.setFont(footerFont);
        const QRectF line(0, area.height() - metrics.height(), area.width(), metrics.height());
        painter.drawLine(QPointF(0, line.top() - metrics.height() * 0.5), QPointF(area.width(), line.top() - metrics.height() * 0.5));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

} // namespace quv
