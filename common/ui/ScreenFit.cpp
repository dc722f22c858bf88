#include "common/ui/ScreenFit.h"

#include "common/ui/WindowPlacement.h"

#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quv {

namespace {

class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget &window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ShowToParent comes after the show event and after the platform window is up,
        // so the frame is known. The fit is queued behind what the window's own show
        // handling queued, such as a placement that waits for the frame.
        if (watched == &m_window && event->type() == QEvent::ShowToParent) {
            m_window.removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit();
    void scrollContents(const QRect &area);
    // Gathers a plain window's child widgets in one contents widget, each in its place.
    QWidget *gatherContents();

    QWidget &m_window;
};

void ScreenFit::fit()
{
    QWidget &window = m_window;
    const QWindow *handle = window.windowHandle();
    const QScreen *screen = handle ? handle->screen() : window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = window.frameGeometry().size();
    if (outer.width() > area.width() || outer.height() > area.height())
        scrollContents(area);
    const QRect frame = window.frameGeometry();
    const QPoint topLeft = placeWithin(frame, area);
    if (topLeft != frame.topLeft())
        window.move(topLeft);
}

void ScreenFit::scrollContents(const QRect &area)
{
    QWidget &window = m_window;
    const QSize frame = window.frameGeometry().size() - window.size();
    // Moving a control to another parent takes its focus; it gets it back below.
    const QPointer<QWidget> focus = window.focusWidget();

    auto *scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("fitScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Tabbing goes from control to control as before; the area scrolls to each.
    scrollArea->setFocusPolicy(Qt::NoFocus);

    QWidget *contents = nullptr;
    QSize chrome(0, 0); // what the window shows around its contents, such as a menu bar
    auto *mainWindow = qobject_cast<QMainWindow *>(&window);
    if (mainWindow && mainWindow->centralWidget()) {
        chrome = window.size() - mainWindow->centralWidget()->size();
        contents = mainWindow->takeCentralWidget();
        contents->setFixedSize(contents->size());
        scrollArea->setWidget(contents);
        mainWindow->setCentralWidget(scrollArea);
    } else {
        contents = gatherContents();
        scrollArea->setWidget(contents);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(scrollArea);
    }

    const QSize bars(scrollArea->verticalScrollBar()->sizeHint().width(),
                     scrollArea->horizontalScrollBar()->sizeHint().height());
    const QSize client = scrollViewSize(contents->size(), area.size() - frame - chrome, bars) + chrome;
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(client);
    else
        window.resize(client);
    // Shown now, not when the window's layout gets to it: a hidden control takes no focus.
    scrollArea->show();
    if (focus)
        focus->setFocus();
}

QWidget *ScreenFit::gatherContents()
{
    QWidget &window = m_window;
    auto *contents = new QWidget(&window);
    contents->setObjectName(QStringLiteral("fitContents"));
    contents->setFixedSize(window.size());
    const QList<QWidget *> children = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child == contents || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(contents);
        if (!hidden)
            child->show();
    }
    return contents;
}

} // namespace

void fitToScreen(QWidget &window)
{
    new ScreenFit(window);
}

QSize scrollViewSize(const QSize &contents, const QSize &room, const QSize &scrollBars)
{
    const QSize usable = room.expandedTo(scrollBars);
    bool across = contents.width() > usable.width(); // a horizontal scroll bar
    bool down = contents.height() > usable.height();  // a vertical one
    // Each bar takes room from the other side, which then may have to scroll too.
    for (int i = 0; i < 2; ++i) {
        across = across || (down && contents.width() + scrollBars.width() > usable.width());
        down = down || (across && contents.height() + scrollBars.height() > usable.height());
    }
    return QSize(std::min(contents.width() + (down ? scrollBars.width() : 0), usable.width()),
                 std::min(contents.height() + (across ? scrollBars.height() : 0), usable.height()));
}

} // namespace quv
