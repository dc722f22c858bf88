#pragma once

#include "terrava/core/FieldEditor.h"

#include <QLineEdit>
#include <QString>

namespace quv {
class Dialogs;
}

namespace terrava {

// A masked edit field of one of the four kinds (group address, individual address, IPv4,
// number). Its contents and typing rules are a FieldEditor, to which it forwards the keys;
// it shows the contents through QLineEdit. Qt's input masks are not used because their
// rules differ (blank reading, longer decoded numbers, leaving).
//
// Read the field with fieldText() and fill it with setFieldText(); QLineEdit::text() gives
// the shown text with "_" for blanks, and QLineEdit::setText() is undone at once.
class MaskedEdit : public QLineEdit {
    Q_OBJECT

public:
    // dialogs: where the beep and the refusal message go. Without dialogs a refused leave
    // only keeps the focus.
    explicit MaskedEdit(FieldKind kind, quv::Dialogs *dialogs = nullptr, QWidget *parent = nullptr);

    FieldKind kind() const { return m_editor.kind(); }

    // The read-back text: an address field's whole pattern with blanks as spaces; a number
    // field's characters without the blanks in front.
    QString fieldText() const;
    // Puts a text in by the fitting rules (as the decoder does); it becomes the text that
    // Escape returns to.
    void setFieldText(const QString &text);

    // Changed since editing began (since the field was last left, or last set).
    bool isChanged() const { return m_editor.isChanged(); }

    // The leave check run now, as on Enter: a group whose typing stopped midway is completed
    // first (as the separator key would); then true when the field may be left, otherwise
    // beeps, puts the cursor on the first blank required position or the first group that
    // does not hold what was typed for it, shows the message and gives false.
    bool checkLeave();

    // Completes a group whose typing stopped midway, as leaving the field does; a command
    // that reads the fields without the field being left (a menu) calls it first.
    void completeTypedGroup() { completeTyping(); }

    // Pastes a text by the typing rules (as Ctrl+V does); a text that does not fit is
    // refused with a beep and changes nothing. False when refused.
    bool pasteText(const QString &text);

    static QString invalidInputMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void display(int cursor);
    void completeTyping();
    void beepIf(bool beep);
    void cutSelection();
    void deleteSelection();
    void pasteFromClipboard();
    void undoChanges();
    void refuseLeave(int index);
    void refuseLeaveLater();
    void restoreShownText();
    void watchClicks(bool on);

    quv::Dialogs *m_dialogs = nullptr;
    // The contents and the typing rules; the field forwards keys to it and shows its cells.
    FieldEditor m_editor;
    bool m_settingText = false;
    bool m_refusalPending = false;
    bool m_watchingClicks = false;
};

} // namespace terrava
