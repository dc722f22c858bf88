/*
 * Renders button icons and a device picture from vector shapes, without loading image files. An
 * icon starts as a glyph value held by an engine; when Qt paints it, the engine works out the size
 * in device pixels, draws the shape onto a transparent pixmap and lets the style alter that pixmap
 * for disabled or selected looks. The device picture bypasses this path and paints straight onto
 * its widget in logical pixels.
 */
#include "terrava/ui/Glyphs.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace terrava {

namespace {

// Draws the glyph into the rectangle, on a 16-unit grid scaled to it.
void draw(QPainter &p, Glyph glyph, const QRectF &rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // Pen widths scale along with the shapes: a 2.6-unit pen in a 48-pixel square comes out 7.8
    // pixels wide.
    p.scale(rect.width() / 16.0, rect.height() / 16.0);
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
            // Together these map y to 16 - y, so the tip at y = 1 lands at y = 15 and one outline
            // serves both arrows.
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
    p.restore();
}

// Draws the glyph afresh for every size asked: a button on a screen at 150 % asks for
// its 32-pixel icon at 48 device pixels. Disabled and selected looks come from the style,
// as for any icon made of pixmaps.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Glyph glyph) : m_glyph(glyph) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined contents, so it has to be cleared before drawing.
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the style or
            // returned.
            QPainter p(&pm);
            draw(p, m_glyph, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // Style and palette need a QApplication; under any other application object the plain
        // drawing is returned for these modes too.
        if (mode != QIcon::Normal && mode != QIcon::Active && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, pm, &option);
        }
        return pm;
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }
    QString key() const override { return QStringLiteral("terrava-glyph"); }

private:
    Glyph m_glyph;
};

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    // The icon takes ownership of the engine.
    return QIcon(new GlyphEngine(glyph));
}

void DevicePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xE8, 0xE8, 0xE8));
    const QRectF body(8, 10, width() - 16, height() - 20);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0x4A, 0x4F, 0x57));
    p.drawRoundedRect(body, 6, 6);
    for (int i = 0; i < 4; ++i) {
        // With the body starting at x = 8, the centres lie at 28, 68, 108 and 148, whatever the
        // widget's width.
        const qreal x = body.left() + 20 + i * 40;
        p.setBrush(QColor(0x3C, 0xD0, 0x70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, body.center().y()), 6, 6);
    }
    // The loop leaves no pen set, and text is drawn with the pen.
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(12);
    p.setFont(font);
    p.drawText(body.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ZELM QUV4"));
}

} // namespace terrava
