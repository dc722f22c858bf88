#include "tests/support/FakeDialogs.h"
#include "common/ui/ErrorBox.h"
#include "terrava/ui/MaskedEdit.h"
#include "tests/support/Pump.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace terrava;

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A small window with two fields, to leave one for the other.
class TwoFields : public ::testing::Test {
protected:
    void open(FieldKind firstKind, const char *firstText)
    {
        quv::setApplicationTitle(s("ZELM QUV4"));
        auto *layout = new QVBoxLayout(&host);
        first = new MaskedEdit(firstKind, &dialogs, &host);
        second = new MaskedEdit(FieldKind::Number, &dialogs, &host);
        button = new QPushButton(s("Upload"), &host);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        first->setFieldText(s(firstText));
        second->setFieldText(s("20"));
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        first->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(quvtest::pumpUntil([this] { return first->hasFocus(); }));
    }

    // Puts a new first field of this kind in place of the old one and gives it the focus.
    void replaceFirst(FieldKind kind, const char *text)
    {
        auto *field = new MaskedEdit(kind, &dialogs, &host);
        delete host.layout()->replaceWidget(first, field);
        delete first;
        first = field;
        first->setFieldText(s(text));
        first->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(quvtest::pumpUntil([this] { return first->hasFocus(); }));
    }

    // What a field of this kind reads back after being given the text.
    static QString replaceFirstText(FieldKind kind, const char *text)
    {
        MaskedEdit field(kind);
        field.setFieldText(s(text));
        return field.fieldText();
    }

    // Lets a refusal, which runs once the focus change is complete, take place.
    void settle() { quvtest::pumpFor(50); }

    quvtest::FakeDialogs dialogs;
    QWidget host;
    MaskedEdit *first = nullptr;
    MaskedEdit *second = nullptr;
    QPushButton *button = nullptr;
};

} // namespace

TEST(MaskedEdit, InitialTextsAreFittedAndReadBack)
{
    struct Case { FieldKind kind; const char *text; const char *shown; const char *readBack; };
    const Case cases[] = {
        {FieldKind::Number, "20", "_20", "20"},
        {FieldKind::Number, "1000", "1000", "1000"},
        {FieldKind::Number, "-145", "-145", "-145"},
        {FieldKind::Number, "", "___", ""},
        {FieldKind::Group, "  . .   ", "__._.___", "  . .   "},
        {FieldKind::Group, "01.02.00000003", "01.2.003", "01.2.003"},
        {FieldKind::Ipv4, "192.168.001.250", "192.168.001.250", "192.168.001.250"},
        {FieldKind::Individual, "15.15.255", "15.15.255", "15.15.255"},
        {FieldKind::Individual, "15.015.255", "15.15.255", "15.15.255"},
    };
    for (const Case &c : cases) {
        MaskedEdit edit(c.kind);
        edit.setFieldText(s(c.text));
        EXPECT_EQ(edit.text(), s(c.shown)) << c.text;
        EXPECT_EQ(edit.fieldText(), s(c.readBack)) << c.text;
    }
    EXPECT_EQ(MaskedEdit(FieldKind::Ipv4).text(), s("___.___.___.___"));
}

TEST_F(TwoFields, TypingFillsDigitPositionsAndSkipsSeparators)
{
    open(FieldKind::Group, "");
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClicks(first, QStringLiteral("01a2 0-03"));  // letters, space and "-" go nowhere
    EXPECT_EQ(first->text(), s("01.2.003"));
    EXPECT_EQ(dialogs.beeps, 3);  // one for each of them
    EXPECT_EQ(first->fieldText(), s("01.2.003"));
    EXPECT_EQ(first->cursorPosition(), 8);

    // Typed on a separator: the digit goes to the next digit position.
    first->setCursorPosition(2);
    QTest::keyClick(first, Qt::Key_7);
    EXPECT_EQ(first->text(), s("01.7.003"));
    EXPECT_EQ(first->cursorPosition(), 5);

    // Backspace skips the separator and blanks; Delete blanks without moving.
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), s("01._.003"));
    EXPECT_EQ(first->cursorPosition(), 3);
    first->setCursorPosition(0);
    QTest::keyClick(first, Qt::Key_Delete);
    EXPECT_EQ(first->text(), s("_1._.003"));
    EXPECT_EQ(first->fieldText(), s(" 1. .003"));
    EXPECT_EQ(first->cursorPosition(), 0);

    // A digit typed over a selection blanks it first.
    first->selectAll();
    QTest::keyClick(first, Qt::Key_9);
    EXPECT_EQ(first->text(), s("9_._.___"));
    EXPECT_EQ(first->fieldText(), s("9 . .   "));

    // Nothing but the typing rules changes the field: a paste is typed by them, a text set
    // behind the field's back is undone.
    QApplication::clipboard()->setText(s("12345"));
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->text(), s("91.2.345"));
    first->setText(s("abc"));
    EXPECT_EQ(first->text(), s("91.2.345"));
}

TEST_F(TwoFields, SeparatorKeysEndGroupsAndLeavingEndsTheLastOne)
{
    struct Case { FieldKind kind; const char *start; int cursor; const char *keys; const char *whileTyping; const char *left; };
    const Case cases[] = {
        {FieldKind::Group, "", 0, "1.2.3", "_1.2.3__", " 1.2.  3"},
        {FieldKind::Group, "", 0, "1/2/3", "_1.2.3__", " 1.2.  3"},
        {FieldKind::Group, "", 0, "012003", "01.2.003", "01.2.003"},
        {FieldKind::Ipv4, "", 0, "10.1.2.3", "_10.__1.__2.3__", " 10.  1.  2.  3"},
        {FieldKind::Individual, "", 0, "1.1.12", "_1._1.12_", " 1. 1. 12"},
        // Over a filled field, as an installer does after a click and Home: each group
        // typed from its first position takes only what is typed.
        {FieldKind::Ipv4, "192.168.001.250", 0, "10.1.2.3", "_10.__1.__2.3__", " 10.  1.  2.  3"},
        // A separator inside a filled group moves on and deletes nothing.
        {FieldKind::Group, "15.7.255", 1, ".", "15.7.255", "15.7.255"},
        {FieldKind::Group, "15.7.255", 1, ".5", "15.5.255", "15.5.255"},
        // Typing without separators keeps the mask's run-on.
        {FieldKind::Group, "15.7.255", 0, "012003", "01.2.003", "01.2.003"},
    };
    open(FieldKind::Number, "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        replaceFirst(c.kind, c.start);
        first->setCursorPosition(c.cursor);
        QTest::keyClicks(first, s(c.keys));
        EXPECT_EQ(first->text(), s(c.whileTyping));
        // Leaving by Tab: the group that typing stopped in is completed, so even the IPv4 and
        // KNX fields, whose last digits are required, let the focus go.
        QTest::keyClick(first, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(second->hasFocus());
        EXPECT_EQ(first->fieldText(), s(c.left));
        EXPECT_EQ(dialogs.beeps, 0);
    }

    // By mouse and by Enter the same; the button acts on the completed text.
    replaceFirst(FieldKind::Ipv4, "192.168.001.250");
    QSignalSpy clicks(button, &QPushButton::clicked);
    first->selectAll();
    QTest::keyClicks(first, s("10.1.2.3"));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, button->mapTo(&host, button->rect().center()));
    settle();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3"));
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
    QTest::keyClicks(first, s("1.2.3.4"));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(first->fieldText(), s("  1.  2.  3.  4"));

    // Backspace right after a key takes it back: the field is as if it was never typed.
    first->selectAll();
    QTest::keyClicks(first, s("1.2.3.45"));
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(first->fieldText(), s("  1.  2.  3.  4"));

    // Only where typing stopped: a digit blanked elsewhere is a gap, not an entry, and the
    // required position holds the focus as before.
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
    QTest::keyClicks(first, s("1.2.3.45"));
    QTest::keyClick(first, Qt::Key_Left);
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->fieldText(), s("  1.  2.  3. 5 "));
    EXPECT_EQ(dialogs.beeps, 1);
}

// Typed with separators, each group must hold exactly the number typed for it; where one
// does not, the key that made the difference beeps and leaving is refused with the field's
// message, the cursor on that group. Paste refuses the same texts.
TEST_F(TwoFields, AGroupThatDoesNotHoldWhatWasTypedHoldsTheFocus)
{
    struct Case { FieldKind kind; const char *start; const char *keys; const char *left; int cursor; };
    const Case cases[] = {
        {FieldKind::Group, "", "1/10/5", " 1.1. 05", 3},
        {FieldKind::Group, "", "123/1/1", "12.3. 11", 0},
        {FieldKind::Ipv4, "", "192.1688.1.1", "192.168.  8. 11", 4},
        {FieldKind::Individual, "", "12.345.6", "12.34. 56", 3},
        {FieldKind::Ipv4, "192.168.001.250", "300.1.1.1", "300.  1.  1.  1", 0},
        {FieldKind::Individual, "15.15.255", "1.16.1", " 1.16.  1", 3},
        {FieldKind::Group, "", "1.2.3.", " 1.2.  3", 5},
    };
    open(FieldKind::Number, "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        replaceFirst(c.kind, c.start);
        dialogs.beeps = 0;
        dialogs.boxes.clear();
        QTest::keyClick(first, Qt::Key_Home);
        QTest::keyClicks(first, s(c.keys));
        EXPECT_EQ(dialogs.beeps, 1);  // the key that made the difference
        QTest::keyClick(first, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(first->hasFocus());
        EXPECT_EQ(first->fieldText(), s(c.left));
        EXPECT_EQ(first->cursorPosition(), c.cursor);
        EXPECT_EQ(dialogs.beeps, 2);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, MaskedEdit::invalidInputMessage());

        // Escape undoes it; the field can be left.
        QTest::keyClick(first, Qt::Key_Escape);
        QTest::keyClick(first, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(second->hasFocus());
        EXPECT_EQ(first->fieldText(), replaceFirstText(c.kind, c.start));

        // Pasted, the same text is refused and changes nothing.
        first->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(first->pasteText(s(c.keys)));
        EXPECT_EQ(first->fieldText(), replaceFirstText(c.kind, c.start));
    }
}

// The numpad's decimal key types "," on German keyboards: it is the separator, typed and
// pasted.
TEST_F(TwoFields, TheNumpadCommaIsTheSeparator)
{
    open(FieldKind::Ipv4, "192.168.001.250");
    QTest::keyClick(first, Qt::Key_Home);
    for (const QChar key : s("192,168,1,25")) {
        if (key == QLatin1Char(','))
            QTest::keyClick(first, Qt::Key_Comma, Qt::KeypadModifier);
        else
            QTest::keyClick(first, key.toLatin1());
    }
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(first->fieldText(), s("192.168.  1. 25"));
    EXPECT_TRUE(second->hasFocus());

    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(quvtest::pumpUntil([this] { return first->hasFocus(); }));
    QApplication::clipboard()->setText(s("10,1,2,3"));
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3"));
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TwoFields, PasteAndCutGoThroughTheTypingRules)
{
    open(FieldKind::Ipv4, "192.168.001.250");
    QClipboard *clipboard = QApplication::clipboard();

    // A whole address replaces the field, wherever the cursor is.
    clipboard->setText(s("10.1.2.3"));
    first->setCursorPosition(9);
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3"));
    clipboard->setText(s("010.001.002.003"));
    QTest::keyClick(first, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(first->fieldText(), s("010.001.002.003"));
    EXPECT_TRUE(first->pasteText(s("10.1.2.3")));
    EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3"));
    EXPECT_EQ(dialogs.beeps, 0);

    // What cannot fit is refused with a beep and changes nothing.
    for (const char *text : {"10.1.2.3.4", "10.1.2.300a", "1234.5.6.7", "abc"}) {
        clipboard->setText(s(text));
        QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3")) << text;
    }
    EXPECT_EQ(dialogs.beeps, 4);

    // Escape goes back to what the field held when editing began.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(first->fieldText(), s("192.168.001.250"));

    // Cut copies the selection as shown and blanks its digits; the separators stay.
    first->setSelection(2, 7);
    QTest::keyClick(first, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), s("2.168.0"));
    EXPECT_EQ(first->text(), s("19_.___._01.250"));
    EXPECT_EQ(first->cursorPosition(), 2);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(first->fieldText(), s("192.168.001.250"));

    // A paste into a number field gives its number, right-aligned; a longer one is refused.
    second->setFocus(Qt::OtherFocusReason);
    settle();
    second->selectAll();
    clipboard->setText(s("35"));
    QTest::keyClick(second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second->fieldText(), s("35"));
    EXPECT_EQ(second->text(), s("_35"));
    EXPECT_FALSE(second->pasteText(s("1000")));
    EXPECT_EQ(second->fieldText(), s("35"));

    // The context menu's cut, paste and delete are the same as the keys'; it has no undo or
    // redo, which would restore texts around the rules.
    second->setFocus(Qt::OtherFocusReason);
    clipboard->setText(s("10.1.2.3"));
    QStringList actions;
    QTimer::singleShot(50, first, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(w);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    actions << action->objectName();
                if (action->objectName() == QLatin1String("edit-paste"))
                    action->trigger();
            }
            menu->close();
        }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), first->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(first, &menuEvent);
    EXPECT_EQ(actions, (QStringList{s("edit-cut"), s("edit-copy"), s("edit-paste"), s("edit-delete"), s("select-all")}));
    EXPECT_EQ(first->fieldText(), s(" 10.  1.  2.  3"));

    // Nothing can be dropped into a field, nor dragged out of it.
    EXPECT_FALSE(first->acceptDrops());
    EXPECT_FALSE(first->dragEnabled());
}

TEST_F(TwoFields, NumberFieldShowsALongerTextWholeAndTypesOverIt)
{
    open(FieldKind::Number, "1000");
    EXPECT_EQ(first->text(), s("1000"));
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_2);
    EXPECT_EQ(first->fieldText(), s("2000"));
    // Blanked in front, it shrinks back to three positions.
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), s("000"));
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), s("0__"));
    EXPECT_EQ(first->fieldText(), s("0  "));

    second->setFieldText(s("20"));
    second->setCursorPosition(1);
    QTest::keyClick(second, Qt::Key_Delete);
    EXPECT_EQ(second->fieldText(), s("0"));
}

TEST_F(TwoFields, LeavingAChangedFieldWithABlankRequiredPositionIsRefused)
{
    open(FieldKind::Ipv4, "192.168.001.250");
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);
    ASSERT_EQ(first->text(), s("192.168.001.25_"));
    first->setCursorPosition(0);

    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->cursorPosition(), 14);
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, s("ZELM QUV4"));
    EXPECT_EQ(dialogs.boxes[0].text,
              s("Ungültiger Eingabewert. Mit der Taste ESC machen Sie die Änderungen rückgängig."));

    // By mouse it is refused the same way; the cursor goes to the first blank required position.
    first->setCursorPosition(4);
    QTest::keyClick(first, Qt::Key_Backspace);  // blanks position 3 too
    QTest::mouseClick(second, Qt::LeftButton);
    settle();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->cursorPosition(), 2);
    EXPECT_EQ(dialogs.beeps, 2);

    // Completed, the field can be left, and the text stays.
    QTest::keyClick(first, Qt::Key_2);
    first->setCursorPosition(14);
    QTest::keyClick(first, Qt::Key_0);
    EXPECT_EQ(first->fieldText(), s("192.168.001.250"));
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(TwoFields, AClickOnAButtonIsRefusedBeforeTheButtonActs)
{
    open(FieldKind::Individual, "15.15.255");
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);

    // As the window system delivers it: through the window, before any focus change.
    const QPoint onButton = button->mapTo(&host, button->rect().center());
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onButton);
    settle();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->cursorPosition(), 8);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(dialogs.boxes.size(), 1u);

    // Straight to the button: the focus comes back and the click is swallowed.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(dialogs.beeps, 2);

    // A click inside the field itself is no leaving.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, first->mapTo(&host, first->rect().center()));
    settle();
    EXPECT_EQ(dialogs.beeps, 2);

    first->setCursorPosition(8);
    QTest::keyClick(first, Qt::Key_4);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onButton);
    settle();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_EQ(first->fieldText(), s("15.15.254"));
}

TEST_F(TwoFields, UnchangedOrOptionalBlanksDoNotHoldTheFocus)
{
    // Blank from the start and not changed: the user may pass through.
    open(FieldKind::Individual, "");
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());

    // A blank that is not a required position.
    first->setFieldText(s("15.15.255"));
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_Delete);  // area " 5"
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(first->fieldText(), s(" 5.15.255"));

    // Changed, then changed back: nothing to refuse.
    first->setFieldText(s(""));
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_1);
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());

    // A field hidden or disabled while the user edits it (the decoder ticking DHCP) lets
    // the focus go without a message.
    first->setFieldText(s("15.15.255"));
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);
    first->hide();
    settle();
    EXPECT_FALSE(first->hasFocus());
    first->show();
    first->setFocus(Qt::OtherFocusReason);
    first->setEnabled(false);
    settle();
    EXPECT_FALSE(first->hasFocus());
    first->setEnabled(true);
    first->setFieldText(QString());

    // Another window taking the focus for a while is not leaving the field.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_1);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(first, &out);
    settle();
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TwoFields, EnterRunsTheSameCheck)
{
    open(FieldKind::Individual, "15.15.255");
    QSignalSpy returns(first, &QLineEdit::returnPressed);
    first->setCursorPosition(5);
    QTest::keyClick(first, Qt::Key_Backspace);
    ASSERT_EQ(first->text(), s("15.1_.255"));
    first->setCursorPosition(0);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(first->cursorPosition(), 4);
    EXPECT_EQ(returns.count(), 0);

    QTest::keyClick(first, Qt::Key_3);
    QTest::keyClick(first, Qt::Key_Enter);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(first->fieldText(), s("15.13.255"));
}

TEST_F(TwoFields, EscapeUndoesTheChangesSinceEditingBegan)
{
    open(FieldKind::Ipv4, "192.168.001.250");
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClicks(first, QStringLiteral("010"));
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);
    ASSERT_EQ(first->text(), s("010.168.001.25_"));
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(first->fieldText(), s("192.168.001.250"));
    EXPECT_FALSE(first->isChanged());
    // Nothing left to refuse.
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(dialogs.beeps, 0);

    // Edits accepted on leaving are where the next Escape goes back to.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_0);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_1);  // no position left: nothing changes
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_5);
    EXPECT_EQ(first->fieldText(), s("5  .168.001.250"));  // typed into a group's first position: it replaces
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(first->fieldText(), s("  0.168.001.250"));

    // A refused field is undone by Escape and may then be left.
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Escape);
    QTest::keyClick(first, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(first->fieldText(), s("  0.168.001.250"));
    EXPECT_EQ(dialogs.beeps, 1);
}
