#include "quvdirect/ui/ConsoleWindow.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Pump.h"
#include "tests/support/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <optional>

using quvdirect::ConsoleWindow;
using quvdirect::SweepPolicy;
using quvtest::child;
using quvtest::FakeDialogs;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

// The console sets no application title: its error boxes bear the program file's name,
// first letter as it is, here that of the test program (the console's own reads "quvdirect").
const QString kCaption = QStringLiteral("quvdirect_tests");

struct ButtonCase {
    const char *name;
    const char *caption;
    int left;
    int top;
    const char *text;
};

const ButtonCase kButtons[] = {
    {"ch1Louder", "Lauter", 480, 40, "CH1:Dim:1"},
    {"ch1Softer", "Leiser", 568, 40, "CH1:Dim:2"},
    {"ch1StopDimming", "Stopp", 656, 40, "CH1:Dim:0"},
    {"ch1SwitchOn", "Ein", 752, 40, "CH1:SwitchCh:On"},
    {"ch1SwitchOff", "Aus", 840, 40, "CH1:SwitchCh:Off"},
    {"ch1AutoOn", "Auto Ein", 936, 40, "CH1:Automatik:On"},
    {"ch1AutoOff", "Auto Aus", 1024, 40, "CH1:Automatik:Off"},
    {"ch1PrioMaster", "Prio Master", 1120, 40, "CH1:Prio:On"},
    {"ch1PrioSub", "Prio Sub", 1208, 40, "CH1:Prio:Off"},
    {"ch2Louder", "Lauter", 480, 80, "CH2:Dim:1"},
    {"ch2Softer", "Leiser", 568, 80, "CH2:Dim:2"},
    {"ch2StopDimming", "Stopp", 656, 80, "CH2:Dim:0"},
    {"ch2SwitchOn", "Ein", 752, 80, "CH2:SwitchCh:On"},
    {"ch2SwitchOff", "Aus", 840, 80, "CH2:SwitchCh:Off"},
    {"ch2AutoOn", "Auto Ein", 936, 80, "CH2:Automatik:On"},
    {"ch2AutoOff", "Auto Aus", 1024, 80, "CH2:Automatik:Off"},
    {"ch2PrioMaster", "Prio Master", 1120, 80, "CH2:Prio:On"},
    {"ch2PrioSub", "Prio Sub", 1208, 80, "CH2:Prio:Off"},
    {"ch3Louder", "Lauter", 480, 120, "CH3:Dim:1"},
    {"ch3Softer", "Leiser", 568, 120, "CH3:Dim:2"},
    {"ch3StopDimming", "Stopp", 656, 120, "CH3:Dim:0"},
    {"ch3SwitchOn", "Ein", 752, 120, "CH3:SwitchCh:On"},
    {"ch3SwitchOff", "Aus", 840, 120, "CH3:SwitchCh:Off"},
    {"ch3AutoOn", "Auto Ein", 936, 120, "CH3:Automatik:On"},
    {"ch3AutoOff", "Auto Aus", 1024, 120, "CH3:Automatik:Off"},
    {"ch3PrioMaster", "Prio Master", 1120, 120, "CH3:Prio:On"},
    {"ch3PrioSub", "Prio Sub", 1208, 120, "CH3:Prio:Off"},
    {"ch4Louder", "Lauter", 480, 160, "CH4:Dim:1"},
    {"ch4Softer", "Leiser", 568, 160, "CH4:Dim:2"},
    {"ch4StopDimming", "Stopp", 656, 160, "CH4:Dim:0"},
    {"ch4SwitchOn", "Ein", 752, 160, "CH4:SwitchCh:On"},
    {"ch4SwitchOff", "Aus", 840, 160, "CH4:SwitchCh:Off"},
    {"ch4AutoOn", "Auto Ein", 936, 160, "CH4:Automatik:On"},
    {"ch4AutoOff", "Auto Aus", 1024, 160, "CH4:Automatik:Off"},
    {"ch4PrioMaster", "Prio Master", 1120, 160, "CH4:Prio:On"},
    {"ch4PrioSub", "Prio Sub", 1208, 160, "CH4:Prio:Off"},
    {"ch5SwitchOn", "Ein", 752, 200, "CH5:SwitchCh:On"},
    {"ch5SwitchOff", "Aus", 840, 200, "CH5:SwitchCh:Off"},
    {"ch5AutoOn", "Auto Ein", 936, 200, "CH5:Automatik:On"},
    {"ch5AutoOff", "Auto Aus", 1024, 200, "CH5:Automatik:Off"},
    {"ch5PrioMaster", "Prio Master", 1120, 200, "CH5:Prio:On"},
    {"ch5PrioSub", "Prio Sub", 1208, 200, "CH5:Prio:Off"},
};

const char *const kSliders[] = {"levelSlider1", "levelSlider2", "levelSlider3", "levelSlider4", "levelSlider5"};

QSlider *slider(const ConsoleWindow &form, int channel)
{
    return child<QSlider>(form, kSliders[channel - 1]);
}

QString labelText(const ConsoleWindow &form, const char *name)
{
    return child<QLabel>(form, name)->text();
}

void click(const ConsoleWindow &form, const char *name)
{
    child<QPushButton>(form, name)->click();
}

// A console whose commands go to a peer on loopback.
class ConsoleWindowTest : public ::testing::Test {
protected:
    FakePeer peer;
    FakeDialogs dialogs;
    ConsoleWindow form{dialogs, peer.port()};

    void SetUp() override { retarget("127.0.0.1"); }

    void retarget(const char *host)
    {
        child<QLineEdit>(form, "targetAddress")->setText(QString::fromLatin1(host));
        click(form, "openButton");
    }

    // The next datagrams at the peer, at most n.
    QList<QByteArray> receive(int n)
    {
        QList<QByteArray> out;
        Received r;
        while (out.size() < n && peer.waitFor(r))
            out << r.data;
        return out;
    }

    QSlider *slider(int channel) const { return ::slider(form, channel); }
    QString countShown() const { return labelText(form, "commandCount"); }
    QString lastShown() const { return labelText(form, "lastCommand"); }
    QTimer *sweepTimer() const { return child<QTimer>(form, "sweepTimer"); }
    SweepPolicy::Directions directions() { return form.sweepPolicy().directions(); }
};

} // namespace

TEST(ConsoleWindowStart, WindowAndControlsAsDesignedAndNothingSent)
{
    FakeDialogs dialogs;
    ConsoleWindow form(dialogs); // the real port: nothing may be sent from here
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quv4 - UDPDirect"));
    // At its designed place where the screen has room for it, else moved just inside.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.pos(), quv::placeWithin(QRect(QPoint(233, 775), form.frameGeometry().size()), area));
    EXPECT_TRUE(area.contains(form.frameGeometry()) || form.frameGeometry().width() > area.width());

    const struct {
        const char *name;
        QRect geometry;
    } controls[] = {
        {"targetAddress", {88, 8, 121, 21}},   {"openButton", {224, 8, 75, 25}},
        {"levelSlider1", {16, 40, 449, 45}},   {"levelSlider2", {16, 80, 449, 45}},
        {"levelSlider3", {16, 120, 449, 45}},  {"levelSlider4", {16, 160, 449, 45}},
        {"levelSlider5", {16, 200, 449, 45}},  {"startButton", {24, 248, 75, 25}},
        {"stopButton", {112, 248, 75, 25}},
    };
    for (const auto &c : controls)
        EXPECT_EQ(child<QWidget>(form, c.name)->geometry(), c.geometry) << c.name;
    EXPECT_EQ(child<QLineEdit>(form, "targetAddress")->text(), QStringLiteral("192.168.001.250"));
    EXPECT_EQ(child<QPushButton>(form, "openButton")->text(), QStringLiteral("Open"));
    EXPECT_EQ(child<QPushButton>(form, "startButton")->text(), QStringLiteral("Start"));
    EXPECT_EQ(child<QPushButton>(form, "stopButton")->text(), QStringLiteral("Stop"));
    EXPECT_EQ(child<QLabel>(form, "commandCount")->pos(), QPoint(224, 256));
    EXPECT_EQ(child<QLabel>(form, "lastCommand")->pos(), QPoint(272, 256));
    EXPECT_TRUE(labelText(form, "commandCount").isEmpty());
    EXPECT_TRUE(labelText(form, "lastCommand").isEmpty());

    for (const char *name : kSliders) {
        const QSlider *s = child<QSlider>(form, name);
        EXPECT_EQ(s->orientation(), Qt::Horizontal) << name;
        EXPECT_EQ(s->minimum(), 0) << name;
        EXPECT_EQ(s->maximum(), 255) << name;
        EXPECT_EQ(s->singleStep(), 1) << name;
        EXPECT_EQ(s->pageStep(), 2) << name;
        EXPECT_EQ(s->value(), 0) << name;
    }

    const QTimer *timer = child<QTimer>(form, "sweepTimer");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(form.commandCount(), 0u);
    EXPECT_EQ(form.sweepPolicy().directions(), (SweepPolicy::Directions{false, false, false, false}));

    // Commands go to the factory address until "Open"; setting up sent nothing, since
    // a send would have opened the socket.
    EXPECT_EQ(form.commandSender().targetHost(), QStringLiteral("192.168.50.209"));
    EXPECT_EQ(labelText(form, "currentTarget"), QStringLiteral("Ziel: 192.168.50.209"));
    EXPECT_EQ(form.commandSender().port(), 5047);
    EXPECT_FALSE(form.commandSender().hasSocket());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    EXPECT_TRUE(quvtest::pumpUntil([&] { return QApplication::focusWidget() == slider(form, 1); }, 2000));
    EXPECT_EQ(form.frameGeometry().topLeft(), quv::placeWithin(QRect(QPoint(233, 775), form.frameGeometry().size()), area));
    EXPECT_FALSE(form.commandSender().hasSocket());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConsoleWindowTest, EveryButtonAndSliderSendsItsCommand)
{
    quint32 count = 0;
    for (const ButtonCase &c : kButtons) {
        QPushButton *b = child<QPushButton>(form, c.name);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->geometry(), QRect(c.left, c.top, 75, 25)) << c.name;

        b->click();
        QTest::keyClick(b, Qt::Key_Space); // from the keyboard the same
        EXPECT_EQ(receive(2), (QList<QByteArray>{QByteArray(c.text), QByteArray(c.text)})) << c.name;
        count += 2;
        EXPECT_EQ(lastShown(), QString::fromLatin1(c.text));
        EXPECT_EQ(form.commandCount(), count);
    }

    for (int ch = 1; ch <= 5; ++ch) {
        slider(ch)->setValue(100 + ch);
        EXPECT_EQ(receive(1), QList<QByteArray>{QStringLiteral("CH%1:SetLevel:%2").arg(ch).arg(100 + ch).toLatin1()});
    }
    // From the keyboard: page step 2, arrow step 1.
    QTest::keyClick(slider(3), Qt::Key_PageUp);
    QTest::keyClick(slider(3), Qt::Key_Left);
    EXPECT_EQ(receive(2), (QList<QByteArray>{"CH3:SetLevel:105", "CH3:SetLevel:104"}));
    EXPECT_EQ(countShown(), QString::number(count + 7));
    EXPECT_TRUE(peer.quietFor(50));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConsoleWindowTest, FirstCommandShowsOneAndItsText)
{
    click(form, "ch1SwitchOn");
    EXPECT_EQ(receive(1), QList<QByteArray>{"CH1:SwitchCh:On"});
    EXPECT_EQ(countShown(), QStringLiteral("1"));
    EXPECT_EQ(lastShown(), QStringLiteral("CH1:SwitchCh:On"));
    EXPECT_EQ(form.commandCount(), 1u);
}

TEST_F(ConsoleWindowTest, OpenSendsNothingAndMalformedTargetFailsAtTheNextSend)
{
    click(form, "ch1SwitchOn");
    ASSERT_EQ(receive(1).size(), 1);

    retarget("127.000.000.001");
    EXPECT_TRUE(peer.quietFor(100));
    EXPECT_EQ(form.commandCount(), 1u);
    EXPECT_EQ(countShown(), QStringLiteral("1"));
    EXPECT_EQ(lastShown(), QStringLiteral("CH1:SwitchCh:On"));
    click(form, "ch1SwitchOff");
    EXPECT_EQ(receive(1), QList<QByteArray>{"CH1:SwitchCh:Off"});

    for (const char *bad : {"", "192.168.1"}) {
        retarget(bad);
        EXPECT_TRUE(dialogs.boxes.empty()) << bad;
    }
    click(form, "ch1SwitchOn");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, kCaption);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'192.168.1' ist keine gültige IPv4-Adresse."));
    EXPECT_EQ(form.commandCount(), 2u);
    EXPECT_EQ(lastShown(), QStringLiteral("CH1:SwitchCh:Off"));
    EXPECT_TRUE(peer.quietFor(100));
}

// The label beside "Open" names where the commands go: typing into the field changes
// nothing until "Open", and every "Open" shows its text, one that cannot be sent to too.
TEST_F(ConsoleWindowTest, TargetLabelFollowsEveryOpen)
{
    const QLabel *target = child<QLabel>(form, "currentTarget");
    EXPECT_EQ(target->text(), QStringLiteral("Ziel: 127.0.0.1"));
    const QRect open = child<QPushButton>(form, "openButton")->geometry();
    EXPECT_GT(target->x(), open.right());
    EXPECT_LT(target->y(), open.bottom());
    EXPECT_GE(target->width(), target->sizeHint().width()); // the whole text in view

    child<QLineEdit>(form, "targetAddress")->setText(QStringLiteral("192.168.001.250"));
    click(form, "ch1SwitchOn");
    EXPECT_EQ(receive(1), QList<QByteArray>{"CH1:SwitchCh:On"}); // still to the peer
    EXPECT_EQ(target->text(), QStringLiteral("Ziel: 127.0.0.1"));

    for (const char *host : {"127.000.000.001", "192.168.1", "LOCALHOST"}) {
        retarget(host);
        EXPECT_EQ(target->text(), QStringLiteral("Ziel: ") + QString::fromLatin1(host)) << host;
        EXPECT_GE(target->width(), target->sizeHint().width()) << host;
    }
    EXPECT_EQ(form.commandCount(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConsoleWindowTest, FailedSendLeavesLabelsAndCount)
{
    click(form, "ch5SwitchOn");
    ASSERT_EQ(receive(1).size(), 1);

    // Refused by the system: broadcast permission is off.
    retarget("127.255.255.255");
    click(form, "ch5AutoOn");
    slider(5)->setValue(9);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    for (const auto &box : dialogs.boxes) {
        EXPECT_EQ(box.kind, FakeDialogs::Box::Error);
        EXPECT_EQ(box.caption, kCaption);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Socket-Fehler # "))) << box.text.toStdString();
    }
    EXPECT_EQ(slider(5)->value(), 9); // a moved slider keeps its position
    EXPECT_EQ(form.commandCount(), 1u);
    EXPECT_EQ(countShown(), QStringLiteral("1"));
    EXPECT_EQ(lastShown(), QStringLiteral("CH5:SwitchCh:On"));
}

// One sweep tick steps channels 1 to 4 and sends their levels, each turning at the ends:
// from zero every channel goes up to 1; from between the ends one runs on down, one at
// the top turns down, one at the bottom turns up. The master slider never moves.
struct SweepTickCase {
    const char *name;
    std::array<int, 5> levels;                          // sliders 1 to 5 before the tick
    std::optional<SweepPolicy::Directions> directions; // set before the tick; else as at start
    QList<QByteArray> sent;
    SweepPolicy::Directions directionsAfter;
    friend void PrintTo(const SweepTickCase &c, std::ostream *os) { *os << c.name; }
};

class SweepTick : public ConsoleWindowTest, public ::testing::WithParamInterface<SweepTickCase> {};

TEST_P(SweepTick, SendsTheNextLevelsAndTurnsAtTheEnds)
{
    const SweepTickCase &c = GetParam();
    int set = 0;
    for (int ch = 1; ch <= 5; ++ch) {
        if (c.levels[size_t(ch - 1)] != 0) {
            slider(ch)->setValue(c.levels[size_t(ch - 1)]);
            ++set;
        }
    }
    if (c.directions)
        form.sweepPolicy().setDirections(*c.directions);
    ASSERT_EQ(receive(set).size(), set);

    form.sweepTick();
    EXPECT_EQ(receive(4), c.sent);
    EXPECT_TRUE(peer.quietFor(50));
    EXPECT_EQ(countShown(), QString::number(set + 4));
    EXPECT_EQ(form.commandCount(), quint32(set + 4));
    EXPECT_EQ(lastShown(), QString::fromLatin1(c.sent.last()));
    EXPECT_EQ(directions(), c.directionsAfter);
    EXPECT_EQ(slider(5)->value(), c.levels[4]);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleWindowTest, SweepTick,
    ::testing::Values(
        SweepTickCase{"FromZero", {0, 0, 0, 0, 0}, std::nullopt,
                      {"CH1:SetLevel:1", "CH2:SetLevel:1", "CH3:SetLevel:1", "CH4:SetLevel:1"},
                      {true, true, true, true}},
        // Channel 3 ran up to the top; channel 2 runs down from between the ends.
        SweepTickCase{"TurnsAtTheEndsAndGoesDownFromBetween", {0, 100, 255, 0, 50},
                      SweepPolicy::Directions{false, false, true, false},
                      {"CH1:SetLevel:1", "CH2:SetLevel:99", "CH3:SetLevel:254", "CH4:SetLevel:1"},
                      {true, false, false, true}}),
    [](const ::testing::TestParamInfo<SweepTickCase> &info) { return std::string(info.param.name); });

TEST_F(ConsoleWindowTest, StartRunsWholeTicksOnTheTimerUntilStop)
{
    click(form, "startButton");
    EXPECT_TRUE(sweepTimer()->isActive());
    click(form, "startButton"); // already running: changes nothing
    EXPECT_TRUE(sweepTimer()->isActive());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return form.commandCount() >= 12; }, 5000));
    click(form, "stopButton");
    EXPECT_FALSE(sweepTimer()->isActive());

    const quint32 count = form.commandCount();
    const int ticks = int(count / 4);
    EXPECT_EQ(count % 4, 0u);
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_EQ(slider(ch)->value(), ticks) << ch;
    EXPECT_EQ(slider(5)->value(), 0);
    EXPECT_EQ(receive(int(count)).size(), int(count));

    // Stopped: no more ticks; neither button touches the directions.
    quvtest::pumpFor(60);
    EXPECT_EQ(form.commandCount(), count);
    EXPECT_EQ(directions(), (SweepPolicy::Directions{true, true, true, true}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Closing the window ends the sweep.
    form.show();
    click(form, "startButton");
    ASSERT_TRUE(sweepTimer()->isActive());
    form.close();
    EXPECT_FALSE(sweepTimer()->isActive());
}

TEST_F(ConsoleWindowTest, SweepGoesOnBehindItsFailureBox)
{
    retarget("127.255.255.255");
    int ticksWhileOpen = -1;
    // The box is modal: it runs the event loop until the user closes it.
    dialogs.whileBoxOpen = [&](const FakeDialogs::Box &) {
        const int before = slider(1)->value();
        quvtest::pumpUntil([&] { return slider(1)->value() >= before + 5; }, 3000);
        ticksWhileOpen = slider(1)->value() - before;
    };
    click(form, "startButton");
    ASSERT_TRUE(quvtest::pumpUntil([&] { return ticksWhileOpen >= 0; }, 5000));
    quvtest::pumpFor(50);
    click(form, "stopButton");

    EXPECT_GE(ticksWhileOpen, 5);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // Every tick ended at channel 1, whose send failed.
    EXPECT_EQ(slider(2)->value(), 0);
    EXPECT_EQ(form.commandCount(), 0u);
}

TEST_F(ConsoleWindowTest, SweepFailureEndsTheTickAndIsReportedOncePerRun)
{
    retarget("127.255.255.255");
    form.sweepTick();
    // The first slider moved and its send failed; the others wait, nothing is counted.
    EXPECT_EQ(slider(1)->value(), 1);
    EXPECT_EQ(slider(2)->value(), 0);
    EXPECT_EQ(slider(4)->value(), 0);
    EXPECT_EQ(form.commandCount(), 0u);
    EXPECT_TRUE(countShown().isEmpty());
    // The box does not open inside the timer handler.
    EXPECT_TRUE(dialogs.boxes.empty());

    for (int i = 0; i < 30; ++i)
        form.sweepTick();
    quvtest::pumpFor(50);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, kCaption);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Socket-Fehler # ")));
    EXPECT_EQ(slider(1)->value(), 31);
    EXPECT_EQ(slider(2)->value(), 0);
    EXPECT_EQ(form.commandCount(), 0u);

    // A new run reports again.
    click(form, "startButton");
    click(form, "stopButton");
    form.sweepTick();
    form.sweepTick();
    quvtest::pumpFor(50);
    EXPECT_EQ(dialogs.boxes.size(), 2u);

    // A click that fails outside the sweep shows its box at once.
    click(form, "ch1SwitchOn");
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(peer.quietFor(50));
}
