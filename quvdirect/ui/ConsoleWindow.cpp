#include "quvdirect/ui/ConsoleWindow.h"

#include "common/ui/WindowPlacement.h"

#include "quvdirect/core/DirectCommand.h"
#include "common/ui/Handler.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>

namespace quvdirect {

namespace {

constexpr QSize OuterSize(1309, 317);
constexpr QPoint OuterPosition(233, 775);
// A standard sizable frame at 96 dpi (sides and bottom 8, caption bar 31), assumed until
// the platform reports the real frame.
constexpr QSize AssumedFrame(8 + 8, 31 + 8);

constexpr int RowTop[DirectCommand::LastChannel] = {40, 80, 120, 160, 200};
constexpr QSize ButtonSize(75, 25);

struct Column {
    int left;
    const char *caption;
};

// Indexed by CommandColumn.
constexpr Column Columns[] = {
    {480, "Lauter"},   {568, "Leiser"},   {656, "Stopp"},       {752, "Ein"},      {840, "Aus"},
    {936, "Auto Ein"}, {1024, "Auto Aus"}, {1120, "Prio Master"}, {1208, "Prio Sub"},
};

struct ButtonRow {
    const char *name;
    QPushButton *ConsoleWindow::*widget;
    void (ConsoleWindow::*handler)();
    int channel;
    CommandColumn column;
};

using C = CommandColumn;

const ButtonRow ButtonRows[DirectCommand::FixedCount] = {
    {"Lauter1", &ConsoleWindow::Lauter1, &ConsoleWindow::Lauter1Click, 1, C::Lauter},
    {"Leiser1", &ConsoleWindow::Leiser1, &ConsoleWindow::Leiser1Click, 1, C::Leiser},
    {"Stopp1", &ConsoleWindow::Stopp1, &ConsoleWindow::Stopp1Click, 1, C::Stopp},
    {"Ein", &ConsoleWindow::Ein, &ConsoleWindow::EinClick, 1, C::Ein},
    {"Aus", &ConsoleWindow::Aus, &ConsoleWindow::AusClick, 1, C::Aus},
    {"Button18", &ConsoleWindow::Button18, &ConsoleWindow::Button18Click, 1, C::AutoEin},
    {"Button17", &ConsoleWindow::Button17, &ConsoleWindow::Button17Click, 1, C::AutoAus},
    {"Button19", &ConsoleWindow::Button19, &ConsoleWindow::Button19Click, 1, C::PrioMaster},
    {"Button20", &ConsoleWindow::Button20, &ConsoleWindow::Button20Click, 1, C::PrioSub},

    {"Lauter2", &ConsoleWindow::Lauter2, &ConsoleWindow::Lauter2Click, 2, C::Lauter},
    {"Leiser2", &ConsoleWindow::Leiser2, &ConsoleWindow::Leiser2Click, 2, C::Leiser},
    {"Stopp2", &ConsoleWindow::Stopp2, &ConsoleWindow::Stopp2Click, 2, C::Stopp},
    {"Button9", &ConsoleWindow::Button9, &ConsoleWindow::Button9Click, 2, C::Ein},
    {"Button10", &ConsoleWindow::Button10, &ConsoleWindow::Button10Click, 2, C::Aus},
    {"Button21", &ConsoleWindow::Button21, &ConsoleWindow::Button21Click, 2, C::AutoEin},
    {"Button22", &ConsoleWindow::Button22, &ConsoleWindow::Button22Click, 2, C::AutoAus},
    {"Button23", &ConsoleWindow::Button23, &ConsoleWindow::Button23Click, 2, C::PrioMaster},
    {"Button24", &ConsoleWindow::Button24, &ConsoleWindow::Button24Click, 2, C::PrioSub},

    {"Button3", &ConsoleWindow::Button3, &ConsoleWindow::Button3Click, 3, C::Lauter},
    {"Button4", &ConsoleWindow::Button4, &ConsoleWindow::Button4Click, 3, C::Leiser},
    {"Button5", &ConsoleWindow::Button5, &ConsoleWindow::Button5Click, 3, C::Stopp},
    {"Button11", &ConsoleWindow::Button11, &ConsoleWindow::Button11Click, 3, C::Ein},
    {"Button12", &ConsoleWindow::Button12, &ConsoleWindow::Button12Click, 3, C::Aus},
    {"Button25", &ConsoleWindow::Button25, &ConsoleWindow::Button25Click, 3, C::AutoEin},
    {"Button26", &ConsoleWindow::Button26, &ConsoleWindow::Button26Click, 3, C::AutoAus},
    {"Button27", &ConsoleWindow::Button27, &ConsoleWindow::Button27Click, 3, C::PrioMaster},
    {"Button28", &ConsoleWindow::Button28, &ConsoleWindow::Button28Click, 3, C::PrioSub},

    {"Button6", &ConsoleWindow::Button6, &ConsoleWindow::Button6Click, 4, C::Lauter},
    {"Button7", &ConsoleWindow::Button7, &ConsoleWindow::Button7Click, 4, C::Leiser},
    {"Button8", &ConsoleWindow::Button8, &ConsoleWindow::Button8Click, 4, C::Stopp},
    {"Button13", &ConsoleWindow::Button13, &ConsoleWindow::Button13Click, 4, C::Ein},
    {"Button14", &ConsoleWindow::Button14, &ConsoleWindow::Button14Click, 4, C::Aus},
    {"Button29", &ConsoleWindow::Button29, &ConsoleWindow::Button29Click, 4, C::AutoEin},
    {"Button30", &ConsoleWindow::Button30, &ConsoleWindow::Button30Click, 4, C::AutoAus},
    {"Button31", &ConsoleWindow::Button31, &ConsoleWindow::Button31Click, 4, C::PrioMaster},
    {"Button32", &ConsoleWindow::Button32, &ConsoleWindow::Button32Click, 4, C::PrioSub},

    {"Button16", &ConsoleWindow::Button16, &ConsoleWindow::Button16Click, 5, C::Ein},
    {"Button15", &ConsoleWindow::Button15, &ConsoleWindow::Button15Click, 5, C::Aus},
    {"Button33", &ConsoleWindow::Button33, &ConsoleWindow::Button33Click, 5, C::AutoEin},
    {"Button34", &ConsoleWindow::Button34, &ConsoleWindow::Button34Click, 5, C::AutoAus},
    {"Button35", &ConsoleWindow::Button35, &ConsoleWindow::Button35Click, 5, C::PrioMaster},
    {"Button36", &ConsoleWindow::Button36, &ConsoleWindow::Button36Click, 5, C::PrioSub},
};

struct SliderRow {
    const char *name;
    QSlider *ConsoleWindow::*widget;
    void (ConsoleWindow::*handler)();
};

const SliderRow SliderRows[DirectCommand::LastChannel] = {
    {"TrackBar1", &ConsoleWindow::TrackBar1, &ConsoleWindow::TrackBar1Change},
    {"TrackBar2", &ConsoleWindow::TrackBar2, &ConsoleWindow::TrackBar2Change},
    {"TrackBar3", &ConsoleWindow::TrackBar3, &ConsoleWindow::TrackBar3Change},
    {"TrackBar4", &ConsoleWindow::TrackBar4, &ConsoleWindow::TrackBar4Change},
    {"TrackBar5", &ConsoleWindow::TrackBar5, &ConsoleWindow::TrackBar5Change},
};

template<typename W>
W *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

QPushButton *placeButton(QWidget *parent, const char *name, const char *caption, int left, int top)
{
    auto *b = place<QPushButton>(parent, name, left, top, ButtonSize.width(), ButtonSize.height());
    b->setText(QString::fromUtf8(caption));
    return b;
}

QLabel *placeLabel(QWidget *parent, const char *name, int left, int top)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

void showSized(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

} // namespace

ConsoleWindow::ConsoleWindow(quv::Dialogs &dialogs, quint16 port, QWidget *parent)
    : QWidget(parent), IdUDPClient1(port), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quv4 - UDPDirect"));
    resize(OuterSize - AssumedFrame);
    move(OuterPosition);
    // The designed place lies low on the screen; on a smaller screen the whole window
    // must still be reachable.
    quv::keepOnScreen(*this);

    createControls();
    FormCreate();
    TrackBar1->setFocus();
}

ConsoleWindow::~ConsoleWindow() = default;

void ConsoleWindow::createControls()
{
    Edit1 = place<QLineEdit>(this, "Edit1", 88, 8, 121, 21);
    Edit1->setText(QStringLiteral("192.168.001.250"));
    Button37 = placeButton(this, "Button37", "Open", 224, 8);
    connect(Button37, &QPushButton::clicked, this, &ConsoleWindow::Button37Click);

    // Sliders first, so that the tab order starts on them; the values are set up before
    // the handlers are connected, so setting up sends nothing.
    for (int i = 0; i < DirectCommand::LastChannel; ++i) {
        const SliderRow &row = SliderRows[i];
        QSlider *s = place<QSlider>(this, row.name, 16, RowTop[i], 449, 45);
        s->setOrientation(Qt::Horizontal);
        s->setRange(SweepStep::Bottom, SweepStep::Top);
        s->setSingleStep(1);
        s->setPageStep(2);
        s->setValue(0);
        this->*row.widget = s;
        connect(s, &QSlider::valueChanged, this, row.handler);
    }

    for (const ButtonRow &row : ButtonRows) {
        const Column &column = Columns[int(row.column)];
        QPushButton *b = placeButton(this, row.name, column.caption, column.left, RowTop[row.channel - 1]);
        this->*row.widget = b;
        m_buttonCommands.insert(b, DirectCommand::fixed(row.channel, row.column));
        connect(b, &QPushButton::clicked, this, row.handler);
    }

    Button1 = placeButton(this, "Button1", "Start", 24, 248);
    connect(Button1, &QPushButton::clicked, this, &ConsoleWindow::Button1Click);
    Button2 = placeButton(this, "Button2", "Stop", 112, 248);
    connect(Button2, &QPushButton::clicked, this, &ConsoleWindow::Button2Click);
    Label1 = placeLabel(this, "Label1", 224, 256);
    Label2 = placeLabel(this, "Label2", 272, 256);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(SweepInterval);
    // A coarse timer may stretch 10 ms by several milliseconds; the sweep keeps its pace.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &ConsoleWindow::Timer1Timer);
}

void ConsoleWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_outerSizeFitted) {
        m_outerSizeFitted = true;
        // The frame is known once the window is on screen.
        QMetaObject::invokeMethod(this, &ConsoleWindow::fitOuterSize, Qt::QueuedConnection);
    }
}

void ConsoleWindow::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        return; // no frame reported: keep the assumed one
    resize(OuterSize - frame);
    move(OuterPosition);
    quv::keepOnScreen(*this);
}

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    QWidget::closeEvent(event);
}

void ConsoleWindow::FormCreate()
{
    CommandCount = 0;
    SweepUp.fill(false);
}

void ConsoleWindow::commandStep(const QString &text)
{
    IdUDPClient1.SendCommand(text);
    showSized(Label2, text);
    ++CommandCount;
    showSized(Label1, QString::number(CommandCount));
}

void ConsoleWindow::runStep(const std::function<void()> &work)
{
    if (!m_sweepMoving) {
        quv::runHandler(m_dialogs, this, work);
        return;
    }
    try {
        work();
    } catch (const quv::Error &e) {
        m_sweepHasFailure = true;
        m_sweepFailure = e.text();
    } catch (const std::exception &e) {
        m_sweepHasFailure = true;
        m_sweepFailure = QString::fromLocal8Bit(e.what());
    }
}

void ConsoleWindow::buttonClick(const QPushButton *button)
{
    const QString text = m_buttonCommands.value(button);
    runStep([&] { commandStep(text); });
}

void ConsoleWindow::levelChange(int channel, const QSlider *slider)
{
    runStep([&] { commandStep(DirectCommand::level(channel, slider->value())); });
}

void ConsoleWindow::TrackBar1Change() { levelChange(1, TrackBar1); }
void ConsoleWindow::TrackBar2Change() { levelChange(2, TrackBar2); }
void ConsoleWindow::TrackBar3Change() { levelChange(3, TrackBar3); }
void ConsoleWindow::TrackBar4Change() { levelChange(4, TrackBar4); }
void ConsoleWindow::TrackBar5Change() { levelChange(5, TrackBar5); }

void ConsoleWindow::Button1Click()
{
    quv::runHandler(m_dialogs, this, [this] {
        // A running timer goes on undisturbed; restarting it would delay the next step.
        if (Timer1->isActive())
            return;
        Timer1->start();
        if (!Timer1->isActive())
            throw quv::Error(QStringLiteral("Nicht genügend Timer verfügbar"));
        m_sweepFailureReported = false;
    });
}

void ConsoleWindow::Button2Click()
{
    quv::runHandler(m_dialogs, this, [this] { Timer1->stop(); });
}

void ConsoleWindow::Timer1Timer()
{
    quv::runHandler(m_dialogs, this, [this] {
        QSlider *const sliders[SweepStep::ChannelCount] = {TrackBar1, TrackBar2, TrackBar3, TrackBar4};
        SweepStep::Positions positions;
        for (int i = 0; i < SweepStep::ChannelCount; ++i)
            positions[i] = sliders[i]->value();
        SweepStep::turnAtEnds(SweepUp, positions);

        for (int i = 0; i < SweepStep::ChannelCount; ++i) {
            m_sweepHasFailure = false;
            {
                // The slider's change handler runs within setValue and sends the level.
                const QScopedValueRollback<bool> moving(m_sweepMoving, true);
                sliders[i]->setValue(SweepStep::nextPosition(SweepUp[i], sliders[i]->value()));
            }
            if (m_sweepHasFailure) {
                reportSweepFailure(m_sweepFailure);
                return; // the sliders after the failing one wait for the next step
            }
        }
    });
}

void ConsoleWindow::reportSweepFailure(const QString &text)
{
    // Once per sweep run: the sweep goes on failing every 10 ms until the user stops it.
    if (m_sweepFailureReported)
        return;
    m_sweepFailureReported = true;
    // Shown after the step has ended, so that the modal box neither holds up the
    // timer handler nor runs later steps inside it; the sweep goes on behind the box.
    QMetaObject::invokeMethod(
        this, [this, text] { quv::showErrorBox(m_dialogs, this, text); }, Qt::QueuedConnection);
}

void ConsoleWindow::Button37Click()
{
    quv::runHandler(m_dialogs, this, [this] { IdUDPClient1.SetTargetHost(Edit1->text()); });
}

void ConsoleWindow::Lauter1Click() { buttonClick(Lauter1); }
void ConsoleWindow::Leiser1Click() { buttonClick(Leiser1); }
void ConsoleWindow::Stopp1Click() { buttonClick(Stopp1); }
void ConsoleWindow::EinClick() { buttonClick(Ein); }
void ConsoleWindow::AusClick() { buttonClick(Aus); }
void ConsoleWindow::Button18Click() { buttonClick(Button18); }
void ConsoleWindow::Button17Click() { buttonClick(Button17); }
void ConsoleWindow::Button19Click() { buttonClick(Button19); }
void ConsoleWindow::Button20Click() { buttonClick(Button20); }
void ConsoleWindow::Lauter2Click() { buttonClick(Lauter2); }
void ConsoleWindow::Leiser2Click() { buttonClick(Leiser2); }
void ConsoleWindow::Stopp2Click() { buttonClick(Stopp2); }
void ConsoleWindow::Button9Click() { buttonClick(Button9); }
void ConsoleWindow::Button10Click() { buttonClick(Button10); }
void ConsoleWindow::Button21Click() { buttonClick(Button21); }
void ConsoleWindow::Button22Click() { buttonClick(Button22); }
void ConsoleWindow::Button23Click() { buttonClick(Button23); }
void ConsoleWindow::Button24Click() { buttonClick(Button24); }
void ConsoleWindow::Button3Click() { buttonClick(Button3); }
void ConsoleWindow::Button4Click() { buttonClick(Button4); }
void ConsoleWindow::Button5Click() { buttonClick(Button5); }
void ConsoleWindow::Button11Click() { buttonClick(Button11); }
void ConsoleWindow::Button12Click() { buttonClick(Button12); }
void ConsoleWindow::Button25Click() { buttonClick(Button25); }
void ConsoleWindow::Button26Click() { buttonClick(Button26); }
void ConsoleWindow::Button27Click() { buttonClick(Button27); }
void ConsoleWindow::Button28Click() { buttonClick(Button28); }
void ConsoleWindow::Button6Click() { buttonClick(Button6); }
void ConsoleWindow::Button7Click() { buttonClick(Button7); }
void ConsoleWindow::Button8Click() { buttonClick(Button8); }
void ConsoleWindow::Button13Click() { buttonClick(Button13); }
void ConsoleWindow::Button14Click() { buttonClick(Button14); }
void ConsoleWindow::Button29Click() { buttonClick(Button29); }
void ConsoleWindow::Button30Click() { buttonClick(Button30); }
void ConsoleWindow::Button31Click() { buttonClick(Button31); }
void ConsoleWindow::Button32Click() { buttonClick(Button32); }
void ConsoleWindow::Button16Click() { buttonClick(Button16); }
void ConsoleWindow::Button15Click() { buttonClick(Button15); }
void ConsoleWindow::Button33Click() { buttonClick(Button33); }
void ConsoleWindow::Button34Click() { buttonClick(Button34); }
void ConsoleWindow::Button35Click() { buttonClick(Button35); }
void ConsoleWindow::Button36Click() { buttonClick(Button36); }

} // namespace quvdirect
