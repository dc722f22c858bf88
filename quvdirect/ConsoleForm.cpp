#include "ConsoleForm.h"

#include "WindowPlacement.h"

#include "DirectCommand.h"
#include "Handler.h"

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
    QPushButton *TForm1::*widget;
    void (TForm1::*handler)();
    int channel;
    CommandColumn column;
};

using C = CommandColumn;

const ButtonRow ButtonRows[DirectCommand::FixedCount] = {
    {"Lauter1", &TForm1::Lauter1, &TForm1::Lauter1Click, 1, C::Lauter},
    {"Leiser1", &TForm1::Leiser1, &TForm1::Leiser1Click, 1, C::Leiser},
    {"Stopp1", &TForm1::Stopp1, &TForm1::Stopp1Click, 1, C::Stopp},
    {"Ein", &TForm1::Ein, &TForm1::EinClick, 1, C::Ein},
    {"Aus", &TForm1::Aus, &TForm1::AusClick, 1, C::Aus},
    {"Button18", &TForm1::Button18, &TForm1::Button18Click, 1, C::AutoEin},
    {"Button17", &TForm1::Button17, &TForm1::Button17Click, 1, C::AutoAus},
    {"Button19", &TForm1::Button19, &TForm1::Button19Click, 1, C::PrioMaster},
    {"Button20", &TForm1::Button20, &TForm1::Button20Click, 1, C::PrioSub},

    {"Lauter2", &TForm1::Lauter2, &TForm1::Lauter2Click, 2, C::Lauter},
    {"Leiser2", &TForm1::Leiser2, &TForm1::Leiser2Click, 2, C::Leiser},
    {"Stopp2", &TForm1::Stopp2, &TForm1::Stopp2Click, 2, C::Stopp},
    {"Button9", &TForm1::Button9, &TForm1::Button9Click, 2, C::Ein},
    {"Button10", &TForm1::Button10, &TForm1::Button10Click, 2, C::Aus},
    {"Button21", &TForm1::Button21, &TForm1::Button21Click, 2, C::AutoEin},
    {"Button22", &TForm1::Button22, &TForm1::Button22Click, 2, C::AutoAus},
    {"Button23", &TForm1::Button23, &TForm1::Button23Click, 2, C::PrioMaster},
    {"Button24", &TForm1::Button24, &TForm1::Button24Click, 2, C::PrioSub},

    {"Button3", &TForm1::Button3, &TForm1::Button3Click, 3, C::Lauter},
    {"Button4", &TForm1::Button4, &TForm1::Button4Click, 3, C::Leiser},
    {"Button5", &TForm1::Button5, &TForm1::Button5Click, 3, C::Stopp},
    {"Button11", &TForm1::Button11, &TForm1::Button11Click, 3, C::Ein},
    {"Button12", &TForm1::Button12, &TForm1::Button12Click, 3, C::Aus},
    {"Button25", &TForm1::Button25, &TForm1::Button25Click, 3, C::AutoEin},
    {"Button26", &TForm1::Button26, &TForm1::Button26Click, 3, C::AutoAus},
    {"Button27", &TForm1::Button27, &TForm1::Button27Click, 3, C::PrioMaster},
    {"Button28", &TForm1::Button28, &TForm1::Button28Click, 3, C::PrioSub},

    {"Button6", &TForm1::Button6, &TForm1::Button6Click, 4, C::Lauter},
    {"Button7", &TForm1::Button7, &TForm1::Button7Click, 4, C::Leiser},
    {"Button8", &TForm1::Button8, &TForm1::Button8Click, 4, C::Stopp},
    {"Button13", &TForm1::Button13, &TForm1::Button13Click, 4, C::Ein},
    {"Button14", &TForm1::Button14, &TForm1::Button14Click, 4, C::Aus},
    {"Button29", &TForm1::Button29, &TForm1::Button29Click, 4, C::AutoEin},
    {"Button30", &TForm1::Button30, &TForm1::Button30Click, 4, C::AutoAus},
    {"Button31", &TForm1::Button31, &TForm1::Button31Click, 4, C::PrioMaster},
    {"Button32", &TForm1::Button32, &TForm1::Button32Click, 4, C::PrioSub},

    {"Button16", &TForm1::Button16, &TForm1::Button16Click, 5, C::Ein},
    {"Button15", &TForm1::Button15, &TForm1::Button15Click, 5, C::Aus},
    {"Button33", &TForm1::Button33, &TForm1::Button33Click, 5, C::AutoEin},
    {"Button34", &TForm1::Button34, &TForm1::Button34Click, 5, C::AutoAus},
    {"Button35", &TForm1::Button35, &TForm1::Button35Click, 5, C::PrioMaster},
    {"Button36", &TForm1::Button36, &TForm1::Button36Click, 5, C::PrioSub},
};

struct SliderRow {
    const char *name;
    QSlider *TForm1::*widget;
    void (TForm1::*handler)();
};

const SliderRow SliderRows[DirectCommand::LastChannel] = {
    {"TrackBar1", &TForm1::TrackBar1, &TForm1::TrackBar1Change},
    {"TrackBar2", &TForm1::TrackBar2, &TForm1::TrackBar2Change},
    {"TrackBar3", &TForm1::TrackBar3, &TForm1::TrackBar3Change},
    {"TrackBar4", &TForm1::TrackBar4, &TForm1::TrackBar4Change},
    {"TrackBar5", &TForm1::TrackBar5, &TForm1::TrackBar5Change},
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

TForm1::TForm1(quv::Dialogs &dialogs, quint16 port, QWidget *parent)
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

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    Edit1 = place<QLineEdit>(this, "Edit1", 88, 8, 121, 21);
    Edit1->setText(QStringLiteral("192.168.001.250"));
    Button37 = placeButton(this, "Button37", "Open", 224, 8);
    connect(Button37, &QPushButton::clicked, this, &TForm1::Button37Click);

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
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Button2 = placeButton(this, "Button2", "Stop", 112, 248);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    Label1 = placeLabel(this, "Label1", 224, 256);
    Label2 = placeLabel(this, "Label2", 272, 256);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(SweepInterval);
    // A coarse timer may stretch 10 ms by several milliseconds; the sweep keeps its pace.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_outerSizeFitted) {
        m_outerSizeFitted = true;
        // The frame is known once the window is on screen.
        QMetaObject::invokeMethod(this, &TForm1::fitOuterSize, Qt::QueuedConnection);
    }
}

void TForm1::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        return; // no frame reported: keep the assumed one
    resize(OuterSize - frame);
    move(OuterPosition);
    quv::keepOnScreen(*this);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    QWidget::closeEvent(event);
}

void TForm1::FormCreate()
{
    CommandCount = 0;
    SweepUp.fill(false);
}

void TForm1::commandStep(const QString &text)
{
    IdUDPClient1.SendCommand(text);
    showSized(Label2, text);
    ++CommandCount;
    showSized(Label1, QString::number(CommandCount));
}

void TForm1::runStep(const std::function<void()> &work)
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

void TForm1::buttonClick(const QPushButton *button)
{
    const QString text = m_buttonCommands.value(button);
    runStep([&] { commandStep(text); });
}

void TForm1::levelChange(int channel, const QSlider *slider)
{
    runStep([&] { commandStep(DirectCommand::level(channel, slider->value())); });
}

void TForm1::TrackBar1Change() { levelChange(1, TrackBar1); }
void TForm1::TrackBar2Change() { levelChange(2, TrackBar2); }
void TForm1::TrackBar3Change() { levelChange(3, TrackBar3); }
void TForm1::TrackBar4Change() { levelChange(4, TrackBar4); }
void TForm1::TrackBar5Change() { levelChange(5, TrackBar5); }

void TForm1::Button1Click()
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

void TForm1::Button2Click()
{
    quv::runHandler(m_dialogs, this, [this] { Timer1->stop(); });
}

void TForm1::Timer1Timer()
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

void TForm1::reportSweepFailure(const QString &text)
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

void TForm1::Button37Click()
{
    quv::runHandler(m_dialogs, this, [this] { IdUDPClient1.SetTargetHost(Edit1->text()); });
}

void TForm1::Lauter1Click() { buttonClick(Lauter1); }
void TForm1::Leiser1Click() { buttonClick(Leiser1); }
void TForm1::Stopp1Click() { buttonClick(Stopp1); }
void TForm1::EinClick() { buttonClick(Ein); }
void TForm1::AusClick() { buttonClick(Aus); }
void TForm1::Button18Click() { buttonClick(Button18); }
void TForm1::Button17Click() { buttonClick(Button17); }
void TForm1::Button19Click() { buttonClick(Button19); }
void TForm1::Button20Click() { buttonClick(Button20); }
void TForm1::Lauter2Click() { buttonClick(Lauter2); }
void TForm1::Leiser2Click() { buttonClick(Leiser2); }
void TForm1::Stopp2Click() { buttonClick(Stopp2); }
void TForm1::Button9Click() { buttonClick(Button9); }
void TForm1::Button10Click() { buttonClick(Button10); }
void TForm1::Button21Click() { buttonClick(Button21); }
void TForm1::Button22Click() { buttonClick(Button22); }
void TForm1::Button23Click() { buttonClick(Button23); }
void TForm1::Button24Click() { buttonClick(Button24); }
void TForm1::Button3Click() { buttonClick(Button3); }
void TForm1::Button4Click() { buttonClick(Button4); }
void TForm1::Button5Click() { buttonClick(Button5); }
void TForm1::Button11Click() { buttonClick(Button11); }
void TForm1::Button12Click() { buttonClick(Button12); }
void TForm1::Button25Click() { buttonClick(Button25); }
void TForm1::Button26Click() { buttonClick(Button26); }
void TForm1::Button27Click() { buttonClick(Button27); }
void TForm1::Button28Click() { buttonClick(Button28); }
void TForm1::Button6Click() { buttonClick(Button6); }
void TForm1::Button7Click() { buttonClick(Button7); }
void TForm1::Button8Click() { buttonClick(Button8); }
void TForm1::Button13Click() { buttonClick(Button13); }
void TForm1::Button14Click() { buttonClick(Button14); }
void TForm1::Button29Click() { buttonClick(Button29); }
void TForm1::Button30Click() { buttonClick(Button30); }
void TForm1::Button31Click() { buttonClick(Button31); }
void TForm1::Button32Click() { buttonClick(Button32); }
void TForm1::Button16Click() { buttonClick(Button16); }
void TForm1::Button15Click() { buttonClick(Button15); }
void TForm1::Button33Click() { buttonClick(Button33); }
void TForm1::Button34Click() { buttonClick(Button34); }
void TForm1::Button35Click() { buttonClick(Button35); }
void TForm1::Button36Click() { buttonClick(Button36); }

} // namespace quvdirect
