#include "quvflash/ui/PercentGauge.h"

#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace quvflash {

int floorPercent(int value, int minimum, int maximum)
{
    if (maximum <= minimum || value <= minimum)
        return 0;
    if (value >= maximum)
        return 100;
    return int((qint64(value) - minimum) * 100 / (qint64(maximum) - minimum));
}

PercentGauge::PercentGauge(QWidget *parent) : QProgressBar(parent)
{
    // Black bar on white, black text, white over the bar, whatever the system's colours
    // (a dark scheme would otherwise write white on white).
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Mid, Qt::darkGray);
    setPalette(palette);
    setAlignment(Qt::AlignCenter);
}

void PercentGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.setPen(colours.color(QPalette::Mid));
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect inside = rect().adjusted(1, 1, -1, -1);
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(std::clamp(value(), minimum(), maximum())) - minimum();
    const int filled = span > 0 ? int(inside.width() * done / span) : 0;
    const QRect bar(inside.left(), inside.top(), filled, inside.height());
    painter.fillRect(bar, colours.color(QPalette::Highlight));

    // The text in the bar's colours where the bar lies under it, black on white elsewhere.
    const QString label = text();
    painter.setClipRect(inside.adjusted(filled, 0, 0, 0));
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(inside, Qt::AlignCenter, label);
    painter.setClipRect(bar);
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.drawText(inside, Qt::AlignCenter, label);
}

QString PercentGauge::text() const
{
    return QString::number(floorPercent(value(), minimum(), maximum())) + QLatin1Char('%');
}

} // namespace quvflash

namespace quvflash {

void PercentGauge::setPositionLazily(int position)
{
    m_held = position;
    if (m_holding)
        return;
    m_holding = true;
    QTimer::singleShot(kRedrawMs, this, [this] {
        m_holding = false;
        showHeldPosition();
    });
}

void PercentGauge::setPosition(int position)
{
    m_held.reset();
    setValue(position);
}

void PercentGauge::showHeldPosition()
{
    if (const std::optional<int> position = std::exchange(m_held, std::nullopt))
        setValue(*position);
}

} // namespace quvflash
