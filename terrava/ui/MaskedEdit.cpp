#include "terrava/ui/MaskedEdit.h"

#include "common/ui/Dialogs.h"
#include "common/ui/Handler.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace terrava {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Keys that only move the cursor, select or copy: QLineEdit handles them as usual.
bool isNavigation(QKeyEvent *event)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::MoveToNextChar,        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,     QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,    QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,     QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,    QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,             QKeySequence::Copy,
    };
    return std::any_of(std::begin(keys), std::end(keys), [event](QKeySequence::StandardKey k) { return event->matches(k); });
}

// Focus changes that do not leave the field: another window or a popup takes the focus
// for a while and gives it back.
bool leavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

bool isPress(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

bool isMouseButtonEvent(const QEvent *event)
{
    return isPress(event) || event->type() == QEvent::MouseButtonRelease;
}

// The widget that a click on w gives the focus to, as QApplication picks it.
QWidget *clickFocusTarget(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        QWidget *proxy = w;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus
            && (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return proxy;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

MaskedEdit::MaskedEdit(FieldKind kind, quv::Dialogs *dialogs, QWidget *parent)
    : QLineEdit(parent), m_kind(kind), m_dialogs(dialogs)
{
    setAcceptDrops(false);
    // Digits arrive as key presses; composed input has nothing to offer a digit field.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Whatever changes the shown text behind the field's back (a paste by the middle mouse
    // button, QLineEdit::setText) is undone at once; fieldText() is the field's contents.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_settingText)
            restoreShownText();
    });
    setFieldText(QString());
}

QString MaskedEdit::invalidInputMessage()
{
    return QStringLiteral("Ungültiger Eingabewert. Mit der Taste ESC machen Sie die Änderungen rückgängig.");
}

QString MaskedEdit::fieldText() const
{
    return readBackText(m_kind, m_cells);
}

void MaskedEdit::setFieldText(const QString &text)
{
    const QString cells = fitFieldText(m_kind, text);
    m_cellsWhenEditingBegan = cells;
    apply(cells, 0);
}

bool MaskedEdit::checkLeave()
{
    const int index = leaveRefusedAt(m_kind, m_cells, m_cellsWhenEditingBegan);
    if (index < 0)
        return true;
    refuseLeave(index);
    return false;
}

void MaskedEdit::apply(const QString &cells, int cursor)
{
    m_cells = cells;
    m_settingText = true;
    QLineEdit::setText(shownText(m_cells));
    m_settingText = false;
    setCursorPosition(std::clamp(cursor, 0, int(m_cells.size())));
}

void MaskedEdit::restoreShownText()
{
    if (QLineEdit::text() != shownText(m_cells))
        apply(m_cells, cursorPosition());
}

void MaskedEdit::undoChanges()
{
    apply(m_cellsWhenEditingBegan, cursorPosition());
}

void MaskedEdit::refuseLeave(int index)
{
    setCursorPosition(index);
    if (!m_dialogs)
        return;
    m_dialogs->beep();
    m_dialogs->error(this, quv::applicationTitle(), invalidInputMessage());
}

// The focus has already moved on when focusOutEvent runs; it is taken back once the
// focus change is complete, so the widget that got it sees a plain focus-in and -out.
void MaskedEdit::refuseLeaveLater()
{
    if (m_refusalPending)
        return;
    m_refusalPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refusalPending = false;
            const int index = leaveRefusedAt(m_kind, m_cells, m_cellsWhenEditingBegan);
            // A field that was hidden or disabled meanwhile cannot keep the focus.
            if (index < 0 || !isVisible() || !isEnabled()) {
                watchClicks(hasFocus());
                return;
            }
            setFocus(Qt::OtherFocusReason);
            refuseLeave(index);
        },
        Qt::QueuedConnection);
}

// While the field has the focus (or a refusal is pending) it watches mouse presses in its
// window: a press that would move the focus elsewhere is refused before Qt moves it, so the
// clicked button or box never acts.
void MaskedEdit::watchClicks(bool on)
{
    if (on == m_watchingClicks)
        return;
    m_watchingClicks = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MaskedEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (!isMouseButtonEvent(event))
        return QLineEdit::eventFilter(watched, event);
    // The focus has already moved (a press delivered straight to a widget): the press and its
    // release are swallowed until the queued refusal has taken the focus back.
    if (m_refusalPending) {
        if (watched->isWidgetType() && watched != this && static_cast<QWidget *>(watched)->window() == window())
            return true;
        return QLineEdit::eventFilter(watched, event);
    }
    QWidget *top = window();
    if (isPress(event) && hasFocus() && watched == top->windowHandle()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *under = top->childAt(mouse->position().toPoint());
        QWidget *target = clickFocusTarget(under ? under : top);
        if (target && target != this) {
            const int index = leaveRefusedAt(m_kind, m_cells, m_cellsWhenEditingBegan);
            if (index >= 0) {
                refuseLeave(index);
                return true;
            }
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

bool MaskedEdit::focusNextPrevChild(bool next)
{
    // Qt also calls this to move the focus off a field that is being hidden or disabled
    // (the decoder hiding the address fields): such a field cannot keep the focus.
    if (isVisible() && isEnabled() && !checkLeave())
        return true;  // Tab handled: the focus stays
    return QLineEdit::focusNextPrevChild(next);
}

void MaskedEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    watchClicks(true);
}

void MaskedEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!leavesField(event->reason()))
        return;
    if (leaveRefusedAt(m_kind, m_cells, m_cellsWhenEditingBegan) >= 0) {
        refuseLeaveLater();
        return;
    }
    watchClicks(false);
    m_cellsWhenEditingBegan = m_cells;
}

void MaskedEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (checkLeave())
            QLineEdit::keyPressEvent(event);  // goes on to the window (default button)
        else
            event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (isChanged()) {
            undoChanges();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::NoModifier) {
        MaskedText edit(m_kind, m_cells);
        const int from = hasSelectedText() ? selectionStart() : -1;
        const int to = from < 0 ? -1 : from + int(selectedText().size());
        int cursor = cursorPosition();
        const QString text = event->text();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            if (from >= 0)
                cursor = edit.blankRange(from, to);
            else
                cursor = key == Qt::Key_Backspace ? edit.backspace(cursor) : edit.deleteForward(cursor);
            apply(edit.cells(), cursor);
            event->accept();
            return;
        }
        if (text.size() == 1 && isDigit(text[0])) {
            if (from >= 0)
                cursor = edit.blankRange(from, to);
            const int next = edit.typeDigit(cursor, text[0]);
            if (next >= 0)
                apply(edit.cells(), next);
            event->accept();
            return;
        }
    }
    if (isNavigation(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (mods == Qt::NoModifier && !text.isEmpty() && text[0].isPrint()) {
        event->accept();  // a character that no position takes
        return;
    }
    event->ignore();
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    int cursor = cursorPosition();
    MaskedText edit(m_kind, m_cells);
    bool typed = false;
    for (const QChar c : event->commitString()) {
        const int next = edit.typeDigit(cursor, c);
        if (next >= 0) {
            cursor = next;
            typed = true;
        }
    }
    if (typed)
        apply(edit.cells(), cursor);
    event->accept();
}

void MaskedEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Only copying and selecting; every change goes through the typing rules.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (!action->isSeparator() && name != QLatin1String("edit-copy") && name != QLatin1String("select-all"))
            action->setEnabled(false);
    }
    menu->exec(event->globalPos());
    event->accept();
}

} // namespace terrava
