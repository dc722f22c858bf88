#include "common/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quv {

void keepOnScreen(QWidget &window)
{
    QScreen *screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = window.frameGeometry();
    const QPoint topLeft = placeWithin(frame, screen->availableGeometry());
    if (topLeft != frame.topLeft())
        window.move(topLeft);
}

void placeCentred(QWidget &window, const QSize &outer)
{
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QSize client(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(client);
    else
        window.resize(client);
    if (const QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

QPoint placeWithin(const QRect &frame, const QRect &area)
{
    // A frame larger than the area keeps its top left corner inside it.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

} // namespace quv
