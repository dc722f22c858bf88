#pragma once

#include <QSize>

class QWidget;

namespace quv {

// Makes a top-level window of fixed layout fit the screen it opens on. When the window
// is first shown and its own placement is done, its outer size, frame included, is
// compared with the available area of its screen (what the task bar leaves). A window
// that fits keeps its size and only moves, frame included, into that area where it
// stood partly outside. A window that does not fit gets a scroll area around its
// contents: the contents keep their size and every control its place, and the window
// shrinks until its frame fits the area, placed within it. Tabbing to a control scrolls
// it into view.
//
// The contents are a main window's central widget (the menu bar stays above the scroll
// area), or else every child widget of the window, which then must have no layout of its
// own. The scroll area is named "fitScrollArea"; a plain window's contents are gathered
// in a widget named "fitContents".
//
// Installed once, from the window's constructor.
void fitToScreen(QWidget &window);

// The size of a frameless scroll area that shows contents of the given size within the
// room it has: along each side the contents' own size where they fit, else the room;
// where the contents scroll one way, the scroll bar's breadth is added across, as far as
// the room allows (and may make them scroll that way too). scrollBars holds the vertical
// bar's width and the horizontal bar's height.
QSize scrollViewSize(const QSize &contents, const QSize &room, const QSize &scrollBars);

} // namespace quv
