#include "quvdirect/ui/ConsoleWindow.h"

#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>
#include <iterator>

namespace quvdirect {

namespace {

constexpr QSize kOuterSize(1309, 317);
constexpr QPoint kOuterPosition(233, 775);
// A standard sizable frame at 96 dpi (sides and bottom 8, caption bar 31), assumed until
// the platform reports the real frame.
constexpr QSize kAssumedFrame(8 + 8, 31 + 8);

constexpr int kRowTop[DirectCommand::kLastChannel] = {40, 80, 120, 160, 200};
constexpr QSize kButtonSize(75, 25);

struct Column {
    int left;
    const char *caption;
    const char *name; // the object names' column part
};

// Indexed by CommandColumn.
constexpr Column kColumns[] = {
    {480, "Lauter", "Louder"},
    {568, "Leiser", "Softer"},
    {656, "Stopp", "StopDimming"},
    {752, "Ein", "SwitchOn"},
    {840, "Aus", "SwitchOff"},
    {936, "Auto Ein", "AutoOn"},
    {1024, "Auto Aus", "AutoOff"},
    {1120, "Prio Master", "PrioMaster"},
    {1208, "Prio Sub", "PrioSub"},
};
static_assert(std::size(kColumns) == std::size_t(CommandColumn::PrioSub) + 1, "one column per command column");

template<typename W>
W *place(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
    return w;
}

QPushButton *placeButton(QWidget *parent, const QString &name, const char *caption, int left, int top)
{
    auto *b = place<QPushButton>(parent, name, left, top, kButtonSize.width(), kButtonSize.height());
    b->setText(QString::fromUtf8(caption));
    return b;
}

QLabel *placeLabel(QWidget *parent, const QString &name, int left, int top)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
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
    : QWidget(parent), m_dialogs(dialogs), m_sender(port)
{
    setWindowTitle(QStringLiteral("Quv4 - UDPDirect"));
    resize(kOuterSize - kAssumedFrame);
    move(kOuterPosition);
    // The designed place lies low on the screen; on a smaller screen the whole window
    // must still be reachable.
    quv::keepOnScreen(*this);
    quv::fitToScreen(*this);

    createControls();
    m_levelSliders[0]->setFocus();
}

ConsoleWindow::~ConsoleWindow() = default;

void ConsoleWindow::createControls()
{
    m_targetAddress = place<QLineEdit>(this, QStringLiteral("targetAddress"), 88, 8, 121, 21);
    m_targetAddress->setText(QStringLiteral("192.168.001.250"));
    m_openButton = placeButton(this, QStringLiteral("openButton"), "Open", 224, 8);
    connect(m_openButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { openTarget(); }));
    m_currentTarget = placeLabel(this, QStringLiteral("currentTarget"), 312, 14);
    showTarget();

    // Sliders first, so that the tab order starts on them; the values are set up before
    // the handlers are connected, so setting up sends nothing.
    for (int channel = DirectCommand::kFirstChannel; channel <= DirectCommand::kLastChannel; ++channel) {
        const int row = channel - DirectCommand::kFirstChannel;
        QSlider *s = place<QSlider>(this, QStringLiteral("levelSlider%1").arg(channel), 16, kRowTop[row], 449, 45);
        s->setOrientation(Qt::Horizontal);
        s->setRange(0, DirectCommand::kMaxLevel);
        s->setSingleStep(1);
        s->setPageStep(2);
        s->setValue(0);
        m_levelSliders[row] = s;
        connect(s, &QSlider::valueChanged, this, quv::handler(m_dialogs, this, [this, channel] { levelChanged(channel); }));
    }

    for (const FixedCommand &command : DirectCommand::fixedCommands()) {
        const Column &column = kColumns[int(command.column)];
        const QString name = QStringLiteral("ch%1%2").arg(command.channel).arg(QLatin1String(column.name));
        QPushButton *b = placeButton(this, name, column.caption, column.left,
                                     kRowTop[command.channel - DirectCommand::kFirstChannel]);
        const QString text = QString::fromLatin1(command.text);
        connect(b, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this, text] { commandButtonClicked(text); }));
    }

    m_startButton = placeButton(this, QStringLiteral("startButton"), "Start", 24, 248);
    connect(m_startButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { startSweep(); }));
    m_stopButton = placeButton(this, QStringLiteral("stopButton"), "Stop", 112, 248);
    connect(m_stopButton, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { stopSweep(); }));
    m_commandCountLabel = placeLabel(this, QStringLiteral("commandCount"), 224, 256);
    m_lastCommandLabel = placeLabel(this, QStringLiteral("lastCommand"), 272, 256);

    m_sweepTimer = new QTimer(this);
    m_sweepTimer->setObjectName(QStringLiteral("sweepTimer"));
    m_sweepTimer->setInterval(SweepPolicy::kIntervalMs);
    // A coarse timer may stretch 10 ms by several milliseconds; the sweep keeps its pace.
    m_sweepTimer->setTimerType(Qt::PreciseTimer);
    connect(m_sweepTimer, &QTimer::timeout, this, quv::handler(m_dialogs, this, [this] { sweepTick(); }));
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
    resize(kOuterSize - frame);
    move(kOuterPosition);
    quv::keepOnScreen(*this);
}

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    m_sweepTimer->stop();
    QWidget::closeEvent(event);
}

void ConsoleWindow::sendAndShow(const QString &command)
{
    m_sender.sendCommand(command);
    showSized(m_lastCommandLabel, command);
    ++m_commandCount;
    showSized(m_commandCountLabel, QString::number(m_commandCount));
}

void ConsoleWindow::runCommandStep(const std::function<void()> &step)
{
    if (!m_sweepMoving) {
        step(); // the handler's error box tells a failure
        return;
    }
    // While the sweep moves the sliders, a failure is kept for the tick to report.
    if (const std::optional<QString> text = quv::errorRaisedBy(step))
        m_sweepFailure = text;
}

void ConsoleWindow::commandButtonClicked(const QString &command)
{
    runCommandStep([&] { sendAndShow(command); });
}

void ConsoleWindow::levelChanged(int channel)
{
    const QSlider *slider = m_levelSliders[channel - DirectCommand::kFirstChannel];
    runCommandStep([&] { sendAndShow(DirectCommand::level(channel, slider->value())); });
}

void ConsoleWindow::startSweep()
{
    // A running timer goes on undisturbed; restarting it would delay the next tick.
    if (m_sweepTimer->isActive())
        return;
    m_sweepTimer->start();
    if (!m_sweepTimer->isActive())
        throw quv::Error(QStringLiteral("Nicht genügend Timer verfügbar"));
    m_sweepFailureReported = false;
}

void ConsoleWindow::stopSweep()
{
    m_sweepTimer->stop();
}

void ConsoleWindow::sweepTick()
{
    SweepPolicy::Levels levels;
    for (int i = 0; i < SweepPolicy::kChannelCount; ++i)
        levels[i] = m_levelSliders[i]->value();
    levels = m_sweep.next(levels);

    for (int i = 0; i < SweepPolicy::kChannelCount; ++i) {
        m_sweepFailure.reset();
        {
            // The slider's change handler runs within setValue and sends the level.
            const QScopedValueRollback<bool> moving(m_sweepMoving, true);
            m_levelSliders[i]->setValue(levels[i]);
        }
        if (m_sweepFailure) {
            reportSweepFailure(*m_sweepFailure);
            return; // the sliders after the failing one wait for the next tick
        }
    }
}

void ConsoleWindow::reportSweepFailure(const QString &text)
{
    // Once per sweep run: the sweep goes on failing every tick until the user stops it.
    if (m_sweepFailureReported)
        return;
    m_sweepFailureReported = true;
    // Shown after the tick has ended, so that the modal box neither holds up the timer
    // handler nor runs later ticks inside it; the sweep goes on behind the box.
    QMetaObject::invokeMethod(
        this, [this, text] { quv::showErrorBox(m_dialogs, this, text); }, Qt::QueuedConnection);
}

void ConsoleWindow::openTarget()
{
    // The sender takes the new target before it opens the socket: the label follows it
    // also when the socket cannot be opened.
    const auto shown = qScopeGuard([this] { showTarget(); });
    m_sender.setTargetHost(m_targetAddress->text());
}

void ConsoleWindow::showTarget()
{
    showSized(m_currentTarget, QStringLiteral("Ziel: ") + m_sender.targetHost());
}

} // namespace quvdirect
