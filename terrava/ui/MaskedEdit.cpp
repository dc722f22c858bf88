#include "terrava/ui/MaskedEdit.h"

#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

namespace terrava {

namespace {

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
    : QLineEdit(parent), m_dialogs(dialogs), m_editor(kind)
{
    setAcceptDrops(false);
    // Digits arrive as key presses; composed input has nothing to offer a digit field.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Whatever changes the shown text behind the field's back (QLineEdit::setText, insert or
    // undo) is undone at once; fieldText() is the field's contents. Pastes, cuts and the
    // context menu go through the typing rules instead, and dropping is off.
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
    return readBackText(m_editor.kind(), m_editor.cells());
}

void MaskedEdit::setFieldText(const QString &text)
{
    m_editor.setText(text);
    display(0);
}

bool MaskedEdit::checkLeave()
{
    completeTyping();
    const int index = m_editor.leaveRefusedAt();
    if (index < 0)
        return true;
    refuseLeave(index);
    return false;
}

bool MaskedEdit::pasteText(const QString &text)
{
    if (isReadOnly())
        return false;
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : from;
    const int cursor = m_editor.paste(from, to, text);
    beepIf(cursor < 0);
    if (cursor < 0)
        return false;
    display(cursor);
    return true;
}

void MaskedEdit::beepIf(bool beep)
{
    if (beep && m_dialogs)
        m_dialogs->beep();
}

void MaskedEdit::pasteFromClipboard()
{
    pasteText(QApplication::clipboard()->text());
}

void MaskedEdit::cutSelection()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    copy();
    deleteSelection();
}

// Deleting a selection blanks its digit positions; the separators stay.
void MaskedEdit::deleteSelection()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    display(m_editor.blankRange(selectionStart(), selectionEnd()));
}

// Leaving right after typing the start of a group ("1.2.3" ends with the sub group's "3"
// typed left): the group is completed as the separator key would have completed it.
void MaskedEdit::completeTyping()
{
    const QString before = m_editor.cells();
    const int cursor = m_editor.completeTyping(cursorPosition());
    if (m_editor.cells() != before)
        display(cursor);
}

void MaskedEdit::display(int cursor)
{
    const QString shown = shownText(m_editor.cells());
    if (QLineEdit::text() != shown) {
        m_settingText = true;
        QLineEdit::setText(shown);
        m_settingText = false;
    }
    setCursorPosition(std::clamp(cursor, 0, int(shown.size())));
}

void MaskedEdit::restoreShownText()
{
    if (QLineEdit::text() != shownText(m_editor.cells()))
        display(cursorPosition());
}

void MaskedEdit::undoChanges()
{
    m_editor.undo();
    display(cursorPosition());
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
            const int index = m_editor.leaveRefusedAt();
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
            completeTyping();
            const int index = m_editor.leaveRefusedAt();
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
    completeTyping();
    if (m_editor.leaveRefusedAt() >= 0) {
        refuseLeaveLater();
        return;
    }
    watchClicks(false);
    m_editor.accept();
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
        if (isChanged() || m_editor.isFaulty()) {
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
    // Cut and paste go through the typing rules, never around them.
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        event->accept();
        return;
    }

    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::NoModifier) {
        const int from = hasSelectedText() ? selectionStart() : -1;
        const int to = from < 0 ? -1 : from + int(selectedText().size());
        const int cursor = cursorPosition();
        const QString text = event->text();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            if (from >= 0)
                display(m_editor.blankRange(from, to));
            else
                display(key == Qt::Key_Backspace ? m_editor.backspace(cursor) : m_editor.deleteForward(cursor));
            event->accept();
            return;
        }
        // Every character goes to the typing rules: a digit or separator is typed, any
        // other character beeps and changes nothing.
        if (text.size() == 1 && text[0].isPrint()) {
            const FieldEditor::Step step =
                from >= 0 ? m_editor.typeOver(from, to, text[0]) : m_editor.typeKey(cursor, text[0]);
            display(step.cursor);
            beepIf(step.beep);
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
        beepIf(true);  // composed characters that no position takes
        event->accept();
        return;
    }
    event->ignore();
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    int cursor = cursorPosition();
    bool beep = false;
    for (const QChar c : event->commitString()) {
        const FieldEditor::Step step = m_editor.typeKey(cursor, c);
        cursor = step.cursor;
        beep = beep || step.beep;
    }
    display(cursor);
    beepIf(beep);
    event->accept();
}

// The field's own menu: Qt's standard one would undo and redo around the typing rules, and
// its actions cannot be told apart reliably to rewire them.
void MaskedEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    auto add = [&](const char *name, const QString &text, QKeySequence::StandardKey key, bool enabled, auto handler) {
        QAction *action = menu.addAction(text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
    };
    add("edit-cut", QStringLiteral("&Ausschneiden"), QKeySequence::Cut, editable && selected, &MaskedEdit::cutSelection);
    add("edit-copy", QStringLiteral("&Kopieren"), QKeySequence::Copy, selected, &QLineEdit::copy);
    add("edit-paste", QStringLiteral("Einf&ügen"), QKeySequence::Paste,
        editable && !QApplication::clipboard()->text().isEmpty(), &MaskedEdit::pasteFromClipboard);
    add("edit-delete", QStringLiteral("Löschen"), QKeySequence::Delete, editable && selected, &MaskedEdit::deleteSelection);
    menu.addSeparator();
    add("select-all", QStringLiteral("Alles auswählen"), QKeySequence::SelectAll, !QLineEdit::text().isEmpty(),
        &QLineEdit::selectAll);
    menu.exec(event->globalPos());
    event->accept();
}

void MaskedEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection clipboard where the platform has one: through
    // the typing rules, at the cursor the press put there.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace terrava
