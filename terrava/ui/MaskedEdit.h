#pragma once

#include "terrava/core/FieldRules.h"

#include <QLineEdit>
#include <QString>

namespace quv {
class Dialogs;
}

namespace terrava {

// A masked edit field of one of the four kinds (group address, individual address, IPv4,
// number). It keeps its own contents and shows them through QLineEdit; Qt's input masks
// are not used because their rules differ (blank reading, longer decoded numbers, leaving).
//
// Read the field with fieldText() and fill it with setFieldText(); QLineEdit::text() gives
// the shown text with "_" for blanks, and QLineEdit::setText() is undone at once.
class MaskedEdit : public QLineEdit {
    Q_OBJECT

public:
    // dialogs: where the beep and the refusal message go. Without dialogs a refused leave
    // only keeps the focus.
    explicit MaskedEdit(FieldKind kind, quv::Dialogs *dialogs = nullptr, QWidget *parent = nullptr);

    FieldKind kind() const { return m_kind; }

    // The read-back text: an address field's whole pattern with blanks as spaces; a number
    // field's characters without the blanks in front.
    QString fieldText() const;
    // Puts a text in by the fitting rules (as the decoder does); it becomes the text that
    // Escape returns to.
    void setFieldText(const QString &text);

    // Changed since editing began (since the field was last left, or last set).
    bool isChanged() const { return m_cells != m_cellsWhenEditingBegan; }

    // The leave check run now, as on Enter: true when the field may be left; otherwise beeps,
    // puts the cursor on the first blank required position, shows the message and gives false.
    bool checkLeave();

    static QString invalidInputMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void apply(const QString &cells, int cursor);
    void undoChanges();
    void refuseLeave(int index);
    void refuseLeaveLater();
    void restoreShownText();
    void watchClicks(bool on);

    FieldKind m_kind;
    quv::Dialogs *m_dialogs = nullptr;
    QString m_cells;
    QString m_cellsWhenEditingBegan;
    bool m_settingText = false;
    bool m_refusalPending = false;
    bool m_watchingClicks = false;
};

} // namespace terrava
