#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace quv {

// Moves a top-level window, frame included, into the available area of its screen where
// it would stand partly outside it; a window that fits stays where it is.
void keepOnScreen(QWidget &window);

// Where a frame of that place and size goes so it lies within the area.
QPoint placeWithin(const QRect &frame, const QRect &area);

} // namespace quv
