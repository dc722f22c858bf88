#include "quvflash/ui/PercentGauge.h"

#include <QPalette>
#include <QTimer>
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
    // Black bar on white.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAlignment(Qt::AlignCenter);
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
