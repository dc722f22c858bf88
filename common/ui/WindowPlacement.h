#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quv {

// Moves a top-level window, frame included, into the available area of its screen where
// it would stand partly outside it; a window that fits stays where it is.
void keepOnScreen(QWidget &window);

// Gives a shown top-level window the outer size, frame and title bar included, and
// centres it on its screen. A window of fixed size stays fixed, at the new size.
void placeCentred(QWidget &window, const QSize &outer);

// Where a frame of that place and size goes so it lies within the area.
QPoint placeWithin(const QRect &frame, const QRect &area);

} // namespace quv
