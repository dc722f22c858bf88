/*
 * Drives a ConsoleWindow through its public members and checks the datagrams at a loopback peer,
 * the two labels, the command count and the error boxes. A click or slider move sends one command;
 * when that succeeds the count and labels follow, and when it fails the fake dialogs record a box
 * and they stay as they were. The sweep tests move the sliders of channels 1 to 4, either by
 * calling the timer handler directly or by running the timer in a pumped event loop. Datagrams
 * wait at the peer, so a test has to collect those of its preparation before it checks the ones it
 * is about.
 */
#include "quvdirect/ui/ConsoleWindow.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "common/ui/Handler.h"
#include "tests/support/Pump.h"
#include "common/UdpSend.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using quvdirect::ConsoleWindow;
using quvtest::FakeDialogs;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

// One row ties a button's object name to its caption, place, command text and click handler, so a
// single loop can find it, compare it and trigger it in two ways. The size is not listed because
// the rows share 75 by 25.
struct ButtonCase {
    const char *name;
    const char *caption;
    int left;
    int top;
    const char *text;
    // Called on the fixture's window without going through the button, which tests the handler
    // apart from its connection to the click.
    void (ConsoleWindow::*handler)();
};

// Rows are grouped by channel, with tops 40 pixels apart from 40 to 200. Channel 5 has no Dim
// rows, so its group begins at left 752. The object names follow no pattern that a loop could
// derive: for channel 5, Button16 switches on and Button15 off. In the Dim commands 1 is louder, 2
// is softer and 0 stops.
const ButtonCase Buttons[] = {
    {"Lauter1", "Lauter", 480, 40, "CH1:Dim:1", &ConsoleWindow::Lauter1Click},
    {"Leiser1", "Leiser", 568, 40, "CH1:Dim:2", &ConsoleWindow::Leiser1Click},
    {"Stopp1", "Stopp", 656, 40, "CH1:Dim:0", &ConsoleWindow::Stopp1Click},
    {"Ein", "Ein", 752, 40, "CH1:SwitchCh:On", &ConsoleWindow::EinClick},
    {"Aus", "Aus", 840, 40, "CH1:SwitchCh:Off", &ConsoleWindow::AusClick},
    {"Button18", "Auto Ein", 936, 40, "CH1:Automatik:On", &ConsoleWindow::Button18Click},
    {"Button17", "Auto Aus", 1024, 40, "CH1:Automatik:Off", &ConsoleWindow::Button17Click},
    {"Button19", "Prio Master", 1120, 40, "CH1:Prio:On", &ConsoleWindow::Button19Click},
    {"Button20", "Prio Sub", 1208, 40, "CH1:Prio:Off", &ConsoleWindow::Button20Click},
    {"Lauter2", "Lauter", 480, 80, "CH2:Dim:1", &ConsoleWindow::Lauter2Click},
    {"Leiser2", "Leiser", 568, 80, "CH2:Dim:2", &ConsoleWindow::Leiser2Click},
    {"Stopp2", "Stopp", 656, 80, "CH2:Dim:0", &ConsoleWindow::Stopp2Click},
    {"Button9", "Ein", 752, 80, "CH2:SwitchCh:On", &ConsoleWindow::Button9Click},
    {"Button10", "Aus", 840, 80, "CH2:SwitchCh:Off", &ConsoleWindow::Button10Click},
    {"Button21", "Auto Ein", 936, 80, "CH2:Automatik:On", &ConsoleWindow::Button21Click},
    {"Button22", "Auto Aus", 1024, 80, "CH2:Automatik:Off", &ConsoleWindow::Button22Click},
    {"Button23", "Prio Master", 1120, 80, "CH2:Prio:On", &ConsoleWindow::Button23Click},
    {"Button24", "Prio Sub", 1208, 80, "CH2:Prio:Off", &ConsoleWindow::Button24Click},
    {"Button3", "Lauter", 480, 120, "CH3:Dim:1", &ConsoleWindow::Button3Click},
    {"Button4", "Leiser", 568, 120, "CH3:Dim:2", &ConsoleWindow::Button4Click},
    {"Button5", "Stopp", 656, 120, "CH3:Dim:0", &ConsoleWindow::Button5Click},
    {"Button11", "Ein", 752, 120, "CH3:SwitchCh:On", &ConsoleWindow::Button11Click},
    {"Button12", "Aus", 840, 120, "CH3:SwitchCh:Off", &ConsoleWindow::Button12Click},
    {"Button25", "Auto Ein", 936, 120, "CH3:Automatik:On", &ConsoleWindow::Button25Click},
    {"Button26", "Auto Aus", 1024, 120, "CH3:Automatik:Off", &ConsoleWindow::Button26Click},
    {"Button27", "Prio Master", 1120, 120, "CH3:Prio:On", &ConsoleWindow::Button27Click},
    {"Button28", "Prio Sub", 1208, 120, "CH3:Prio:Off", &ConsoleWindow::Button28Click},
    {"Button6", "Lauter", 480, 160, "CH4:Dim:1", &ConsoleWindow::Button6Click},
    {"Button7", "Leiser", 568, 160, "CH4:Dim:2", &ConsoleWindow::Button7Click},
    {"Button8", "Stopp", 656, 160, "CH4:Dim:0", &ConsoleWindow::Button8Click},
    {"Button13", "Ein", 752, 160, "CH4:SwitchCh:On", &ConsoleWindow::Button13Click},
    {"Button14", "Aus", 840, 160, "CH4:SwitchCh:Off", &ConsoleWindow::Button14Click},
    {"Button29", "Auto Ein", 936, 160, "CH4:Automatik:On", &ConsoleWindow::Button29Click},
    {"Button30", "Auto Aus", 1024, 160, "CH4:Automatik:Off", &ConsoleWindow::Button30Click},
    {"Button31", "Prio Master", 1120, 160, "CH4:Prio:On", &ConsoleWindow::Button31Click},
    {"Button32", "Prio Sub", 1208, 160, "CH4:Prio:Off", &ConsoleWindow::Button32Click},
    {"Button16", "Ein", 752, 200, "CH5:SwitchCh:On", &ConsoleWindow::Button16Click},
    {"Button15", "Aus", 840, 200, "CH5:SwitchCh:Off", &ConsoleWindow::Button15Click},
    {"Button33", "Auto Ein", 936, 200, "CH5:Automatik:On", &ConsoleWindow::Button33Click},
    {"Button34", "Auto Aus", 1024, 200, "CH5:Automatik:Off", &ConsoleWindow::Button34Click},
    {"Button35", "Prio Master", 1120, 200, "CH5:Prio:On", &ConsoleWindow::Button35Click},
    {"Button36", "Prio Sub", 1208, 200, "CH5:Prio:Off", &ConsoleWindow::Button36Click},
};

// A console whose commands go to a peer on loopback.
class ConsoleFormTest : public ::testing::Test {
protected:
    // The peer and the dialogs must be declared before form, whose initializer uses both. They
    // also outlive it, as members are destroyed in reverse order.
    FakePeer peer;
    FakeDialogs dialogs;
    ConsoleWindow form{dialogs, peer.port()};

    // Moves the window off its factory address before the test body runs, so that the commands of
    // the tests stay on this machine.
    void SetUp() override { retarget("127.0.0.1"); }

    // Takes the same way as a user: the text in the field has no effect until the button is
    // clicked. A malformed host raises no error here; it shows at the next command.
    void retarget(const char *host)
    {
        form.Edit1->setText(QString::fromLatin1(host));
        form.Button37->click();
    }

    // The next datagrams at the peer, at most n.
    QList<QByteArray> receive(int n)
    {
        // The size is tested before the wait, so once n datagrams are in, a surplus one stays at
        // the peer for a later quietFor() to notice. When a wait fails the list comes back short,
        // and the comparison in the test fails.
        QList<QByteArray> out;
        Received r;
        while (out.size() < n && peer.waitFor(r))
            out << r.data;
        return out;
    }

    // Gives a null pointer for a channel outside 1 to 5, as findChild() then finds no such name.
    QSlider *slider(int channel) const
    {
        return form.findChild<QSlider *>(QStringLiteral("TrackBar%1").arg(channel));
    }

    QString errorBox(const QString &text) const { return quv::errorBoxText(text); }
};

} // namespace

TEST(ConsoleFormStart, WindowAndControlsAsDesignedAndNothingSent)
{
    FakeDialogs dialogs;
    ConsoleWindow form(dialogs); // the real port: nothing may be sent from here
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quv4 - UDPDirect"));
    // At its designed place where the screen has room for it, else moved just inside.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The wanted corner is (233, 775), which a low screen cannot show in full. The expected place
    // therefore goes through placeWithin with the current frame size instead of being the literal
    // point.
    EXPECT_EQ(form.pos(), quv::placeWithin(QRect(QPoint(233, 775), form.frameGeometry().size()), area));
    // A window wider than the screen cannot be contained, so that case is let through.
    EXPECT_TRUE(area.contains(form.frameGeometry()) || form.frameGeometry().width() > area.width());

    const struct {
        const char *name;
        QRect geometry;
    } controls[] = {
        {"Edit1", {88, 8, 121, 21}},      {"Button37", {224, 8, 75, 25}},  {"TrackBar1", {16, 40, 449, 45}},
        {"TrackBar2", {16, 80, 449, 45}}, {"TrackBar3", {16, 120, 449, 45}}, {"TrackBar4", {16, 160, 449, 45}},
        {"TrackBar5", {16, 200, 449, 45}}, {"Button1", {24, 248, 75, 25}},  {"Button2", {112, 248, 75, 25}},
    };
    for (const auto &c : controls) {
        const QWidget *w = form.findChild<QWidget *>(QString::fromLatin1(c.name));
        // Ends the test on a missing control, since the following line would dereference null.
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    }
    // This preset differs from the sender's initial target checked further down, because the field
    // is not read before Open is clicked.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("192.168.001.250"));
    EXPECT_EQ(form.Button37->text(), QStringLiteral("Open"));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Start"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Stop"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label1")), form.Label1);
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label2")), form.Label2);
    EXPECT_EQ(form.Label1->pos(), QPoint(224, 256));
    EXPECT_EQ(form.Label2->pos(), QPoint(272, 256));
    EXPECT_TRUE(form.Label1->text().isEmpty());
    EXPECT_TRUE(form.Label2->text().isEmpty());

    for (QSlider *s : {form.TrackBar1, form.TrackBar2, form.TrackBar3, form.TrackBar4, form.TrackBar5}) {
        EXPECT_EQ(s->orientation(), Qt::Horizontal);
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 255);
        EXPECT_EQ(s->singleStep(), 1);
        EXPECT_EQ(s->pageStep(), 2);
        EXPECT_EQ(s->value(), 0);
    }

    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 10);
    EXPECT_EQ(form.Timer1->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(form.CommandCount, 0u);
    // False means down. A slider at 0 still rises on the first sweep step, because the step turns
    // the flag at the end of the range.
    EXPECT_EQ(form.SweepUp, (quvdirect::SweepStep::Directions{false, false, false, false}));

    // Commands go to the factory address until "Open"; setting up sent nothing, since
    // a send would have opened the socket.
    EXPECT_EQ(form.IdUDPClient1.targetHost(), QStringLiteral("192.168.50.209"));
    EXPECT_EQ(form.IdUDPClient1.port(), 5047);
    EXPECT_FALSE(form.IdUDPClient1.hasSocket());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // Focus arrives through window events, so it is awaited for up to 2000 ms rather than read at
    // once.
    EXPECT_TRUE(quvtest::pumpUntil([&] { return QApplication::focusWidget() == form.TrackBar1; }, 2000));
    // Showing the window can change the size of its frame, so the place is worked out again from
    // the current one.
    EXPECT_EQ(form.frameGeometry().topLeft(), quv::placeWithin(QRect(QPoint(233, 775), form.frameGeometry().size()), area));
    EXPECT_FALSE(form.IdUDPClient1.hasSocket());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each of the 42 rows is triggered twice, by click and by handler, which brings the count to 84
// before the sliders are moved.
TEST_F(ConsoleFormTest, EveryButtonAndSliderSendsItsCommand)
{
    quint32 count = 0;
    for (const ButtonCase &c : Buttons) {
        auto *b = form.findChild<QPushButton *>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->geometry(), QRect(c.left, c.top, 75, 25)) << c.name;

        b->click();
        (form.*c.handler)(); // the named handler does the same
        // Both datagrams are taken before the next row, so a wrong command is reported with the
        // name of its own button.
        EXPECT_EQ(receive(2), (QList<QByteArray>{QByteArray(c.text), QByteArray(c.text)})) << c.name;
        count += 2;
        EXPECT_EQ(form.Label2->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(form.CommandCount, count);
    }

    for (int ch = 1; ch <= 5; ++ch) {
        QSlider *s = slider(ch);
        ASSERT_NE(s, nullptr) << ch;
        // Must differ from the present value: QSlider signals no change when it is set to the
        // value it already has, and nothing would be sent.
        s->setValue(100 + ch);
        EXPECT_EQ(receive(1), QList<QByteArray>{QStringLiteral("CH%1:SetLevel:%2").arg(ch).arg(100 + ch).toLatin1()});
    }
    // From the keyboard: page step 2, arrow step 1.
    QTest::keyClick(form.TrackBar3, Qt::Key_PageUp);
    // The loop left this slider at 103, so page up gives 105 and the arrow then 104.
    QTest::keyClick(form.TrackBar3, Qt::Key_Left);
    EXPECT_EQ(receive(2), (QList<QByteArray>{"CH3:SetLevel:105", "CH3:SetLevel:104"}));
    // Five slider moves and two keys come on top of the 84 button commands, so the label reads 91.
    EXPECT_EQ(form.Label1->text(), QString::number(count + 7));
    EXPECT_TRUE(peer.quietFor(50));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The labels start out empty, so this fixes the first number shown as 1 and not 0.
TEST_F(ConsoleFormTest, FirstCommandShowsOneAndItsText)
{
    form.Ein->click();
    EXPECT_EQ(receive(1), QList<QByteArray>{"CH1:SwitchCh:On"});
    EXPECT_EQ(form.Label1->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("CH1:SwitchCh:On"));
    EXPECT_EQ(form.CommandCount, 1u);
}

TEST_F(ConsoleFormTest, OpenSendsNothingAndMalformedTargetFailsAtTheNextSend)
{
    form.Ein->click();
    ASSERT_EQ(receive(1).size(), 1);

    retarget("127.000.000.001");
    EXPECT_TRUE(peer.quietFor(100));
    // Open must leave count and labels as the last command set them. The click on Aus below then
    // raises the count to 2, which the failed send at the end may not change.
    EXPECT_EQ(form.CommandCount, 1u);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("CH1:SwitchCh:On"));
    form.Aus->click();
    EXPECT_EQ(receive(1), QList<QByteArray>{"CH1:SwitchCh:Off"});

    // Both texts are accepted without a box. The second replaces the first before the next click,
    // so the box that follows speaks of 192.168.1 and the empty target is not used for a send.
    for (const char *bad : {"", "192.168.1"}) {
        retarget(bad);
        EXPECT_TRUE(dialogs.boxes.empty()) << bad;
    }
    form.Ein->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, quv::applicationTitle());
    // The sender's own message has no full stop; the box shows it with one.
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'192.168.1' ist keine gültige IPv4-Adresse."));
    EXPECT_EQ(form.CommandCount, 2u);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("CH1:SwitchCh:Off"));
    EXPECT_TRUE(peer.quietFor(100));
}

// One command gets through first, so that the count and labels hold values which a failure could
// spoil. A button and a slider then fail in turn.
TEST_F(ConsoleFormTest, FailedSendLeavesLabelsAndCount)
{
    form.Button16->click();
    ASSERT_EQ(receive(1).size(), 1);

    // Refused by the system: broadcast permission is off.
    retarget("127.255.255.255");
    form.Button33->click();
    form.TrackBar5->setValue(9);
    // Two failures give two boxes, both present without pumping the event loop. Failures inside a
    // sweep are reported differently.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    for (const auto &box : dialogs.boxes) {
        EXPECT_EQ(box.kind, FakeDialogs::Box::Error);
        EXPECT_EQ(box.caption, quv::applicationTitle());
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Socket-Fehler # "))) << box.text.toStdString();
    }
    EXPECT_EQ(form.TrackBar5->value(), 9); // a moved slider keeps its position
    EXPECT_EQ(form.CommandCount, 1u);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("CH5:SwitchCh:On"));
}

// The handler is called while the timer is stopped, so exactly one step runs. It works through
// channels 1 to 4 in order, which is why the label ends on channel 4, and channel 5 takes no part.
TEST_F(ConsoleFormTest, SweepStepFromZeroSendsLevelOneForChannelsOneToFour)
{
    form.Timer1Timer();
    EXPECT_EQ(receive(4), (QList<QByteArray>{"CH1:SetLevel:1", "CH2:SetLevel:1", "CH3:SetLevel:1", "CH4:SetLevel:1"}));
    EXPECT_TRUE(peer.quietFor(50));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("4"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("CH4:SetLevel:1"));
    EXPECT_EQ(form.SweepUp, (quvdirect::SweepStep::Directions{true, true, true, true}));
    EXPECT_EQ(form.TrackBar5->value(), 0);
}

// One step from three kinds of position. Channels 1 and 4 stand at 0 and turn up to 1; channel 2
// is between the ends with its flag down and goes from 100 to 99; channel 3 is at 255 and turns
// down to 254. Channel 5 stays at 50.
TEST_F(ConsoleFormTest, SweepStepTurnsAtTheEndsAndGoesDownFromBetween)
{
    form.TrackBar2->setValue(100);
    form.TrackBar3->setValue(255);
    form.TrackBar5->setValue(50);
    // Set by hand, since the slider was placed at 255 without running there. With the initial down
    // flag, 254 would prove no turn.
    form.SweepUp[2] = true; // channel 3 ran up to the top
    // Takes away the datagrams of the three moves above, which would otherwise come first in the
    // next receive(4). They do count: 3 and the 4 of the step make the 7 below.
    ASSERT_EQ(receive(3).size(), 3);

    form.Timer1Timer();
    EXPECT_EQ(receive(4), (QList<QByteArray>{"CH1:SetLevel:1", "CH2:SetLevel:99", "CH3:SetLevel:254", "CH4:SetLevel:1"}));
    EXPECT_TRUE(peer.quietFor(50));
    EXPECT_EQ(form.SweepUp, (quvdirect::SweepStep::Directions{true, false, false, true}));
    EXPECT_EQ(form.TrackBar5->value(), 50);
    EXPECT_EQ(form.CommandCount, 7u);
}

TEST_F(ConsoleFormTest, StartRunsWholeStepsOnTheTimerUntilStop)
{
    form.Button1->click();
    EXPECT_TRUE(form.Timer1->isActive());
    form.Button1->click(); // already running: changes nothing
    EXPECT_TRUE(form.Timer1->isActive());
    // Twelve commands are three steps. More can pass before the wait ends, so the checks below
    // work with the count actually reached.
    ASSERT_TRUE(quvtest::pumpUntil([&] { return form.CommandCount >= 12; }, 5000));
    form.Button2->click();
    EXPECT_FALSE(form.Timer1->isActive());

    const quint32 count = form.CommandCount;
    // A step sends one command for each of four channels and moves each slider up by one from 0.
    // After 12 commands that is 3 steps, and the sliders stand at 3.
    const int steps = int(count / 4);
    // A remainder would mean that Stop had cut a step in the middle.
    EXPECT_EQ(count % 4, 0u);
    for (QSlider *s : {form.TrackBar1, form.TrackBar2, form.TrackBar3, form.TrackBar4})
        EXPECT_EQ(s->value(), steps);
    EXPECT_EQ(form.TrackBar5->value(), 0);
    EXPECT_EQ(receive(int(count)).size(), int(count));

    // Stopped: no more steps; neither button touches the directions.
    quvtest::pumpFor(60);
    // The 60 ms pumped before this are about six timer intervals, enough for a timer still running
    // to show itself.
    EXPECT_EQ(form.CommandCount, count);
    EXPECT_EQ(form.SweepUp, (quvdirect::SweepStep::Directions{true, true, true, true}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Closing the window ends the sweep.
    form.show();
    form.Button1->click();
    ASSERT_TRUE(form.Timer1->isActive());
    form.close();
    EXPECT_FALSE(form.Timer1->isActive());
}

// The callback plays the user who leaves the box open: it pumps events until slider 1 has moved
// five further, then returns and so closes the box.
TEST_F(ConsoleFormTest, SweepGoesOnBehindItsFailureBox)
{
    retarget("127.255.255.255");
    // Minus one stands for no box so far. The callback stores 0 or more at its end, which is also
    // what the outer wait looks for.
    int stepsWhileOpen = -1;
    // The box is modal: it runs the event loop until the user closes it.
    dialogs.whileBoxOpen = [&](const FakeDialogs::Box &) {
        const int before = form.TrackBar1->value();
        // Gives up after 3000 ms, so a sweep halted by the box leads to a failed comparison and
        // not to a hang.
        quvtest::pumpUntil([&] { return form.TrackBar1->value() >= before + 5; }, 3000);
        stepsWhileOpen = form.TrackBar1->value() - before;
    };
    form.Button1->click();
    // The limit is longer than that of the callback, which can therefore run into its own and
    // still store a result.
    ASSERT_TRUE(quvtest::pumpUntil([&] { return stepsWhileOpen >= 0; }, 5000));
    quvtest::pumpFor(50);
    form.Button2->click();

    EXPECT_GE(stepsWhileOpen, 5);
    // Steps went on failing behind the open box and after it closed, yet they add no further box.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // Every step ended at channel 1, whose send failed.
    EXPECT_EQ(form.TrackBar2->value(), 0);
    EXPECT_EQ(form.CommandCount, 0u);
}

// Calls of the handler without Start belong to one run, in which 31 failing steps give a single
// box. Start and Stop then begin the next run, which may report once more.
TEST_F(ConsoleFormTest, SweepFailureEndsTheStepAndIsReportedOncePerRun)
{
    retarget("127.255.255.255");
    form.Timer1Timer();
    // The first slider moved and its send failed; the others wait, nothing is counted.
    EXPECT_EQ(form.TrackBar1->value(), 1);
    EXPECT_EQ(form.TrackBar2->value(), 0);
    EXPECT_EQ(form.TrackBar4->value(), 0);
    EXPECT_EQ(form.CommandCount, 0u);
    EXPECT_TRUE(form.Label1->text().isEmpty());
    // The box does not open inside the timer handler.
    EXPECT_TRUE(dialogs.boxes.empty());

    for (int i = 0; i < 30; ++i)
        form.Timer1Timer();
    // Gives the postponed box its chance to open; until events are pumped it cannot appear.
    quvtest::pumpFor(50);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, quv::applicationTitle());
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Socket-Fehler # ")));
    EXPECT_EQ(form.TrackBar1->value(), 31);
    EXPECT_EQ(form.TrackBar2->value(), 0);
    EXPECT_EQ(form.CommandCount, 0u);

    // A new run reports again.
    form.Button1->click();
    // Stopped before the event loop can fire the timer, so the failures of this run are the two
    // direct calls below.
    form.Button2->click();
    form.Timer1Timer();
    form.Timer1Timer();
    quvtest::pumpFor(50);
    EXPECT_EQ(dialogs.boxes.size(), 2u);

    // A click that fails outside the sweep shows its box at once.
    form.Ein->click();
    // Present without pumping, and although the current run has already made its report.
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(peer.quietFor(50));
}
