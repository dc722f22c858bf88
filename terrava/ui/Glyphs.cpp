#include "terrava/ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace terrava {

namespace {

QPixmap draw(Glyph glyph, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 16-unit grid.
    p.scale(size / 16.0, size / 16.0);
    switch (glyph) {
    case Glyph::ArrowUp:
    case Glyph::ArrowDown: {
        QPainterPath arrow;
        arrow.moveTo(8, 1);
        arrow.lineTo(15, 8);
        arrow.lineTo(10.5, 8);
        arrow.lineTo(10.5, 15);
        arrow.lineTo(5.5, 15);
        arrow.lineTo(5.5, 8);
        arrow.lineTo(1, 8);
        arrow.closeSubpath();
        if (glyph == Glyph::ArrowDown) {
            p.translate(0, 16);
            p.scale(1, -1);
        }
        p.setPen(QPen(QColor(0x1E, 0x5A, 0x1E), 0.8));
        p.setBrush(QColor(0x2E, 0x9E, 0x3A));
        p.drawPath(arrow);
        break;
    }
    case Glyph::Yes: {
        p.setPen(QPen(QColor(0x2E, 0x9E, 0x3A), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[3] = {{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}};
        p.drawPolyline(tick, 3);
        break;
    }
    case Glyph::No:
        p.setPen(QPen(QColor(0xC8, 0x28, 0x28), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    return pixmap;
}

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    QIcon icon;
    icon.addPixmap(draw(glyph, 16));
    icon.addPixmap(draw(glyph, 32));
    return icon;
}

} // namespace terrava
