#pragma once

#include "quvdirect/core/CommandSender.h"
#include "quvdirect/core/DirectCommand.h"
#include "quvdirect/core/SweepPolicy.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace quv {
class Dialogs;
}

namespace quvdirect {

// The control console: the target address line, one row per channel with a level slider
// and command buttons, the sweep test, and two labels for the number of commands sent and
// the last one. Every slider change and button click sends one command; the labels and
// the count follow only sends that succeeded. The sweep policy says where the swept
// sliders go; the window moves them, and each move sends as a move by hand does.
//
// Beside "Open" the label "Ziel: …" names the target the commands go to at this moment:
// the initial one until "Open", then the text "Open" applied, whatever the field shows
// meanwhile.
//
// Controls carry object names: "targetAddress", "openButton", "currentTarget" (the
// target label), "levelSlider1" to
// "levelSlider5", "startButton", "stopButton", "commandCount", "lastCommand" and the
// timer "sweepTimer". A command button is named "ch", its channel digit and its column:
// Louder, Softer, StopDimming, SwitchOn, SwitchOff, AutoOn, AutoOff, PrioMaster, PrioSub
// ("ch1SwitchOn", "ch5AutoOn").
class ConsoleWindow : public QWidget {
    Q_OBJECT

public:
    explicit ConsoleWindow(quv::Dialogs &dialogs, quint16 port = CommandSender::kDirectPort, QWidget *parent = nullptr);
    ~ConsoleWindow() override;

    quint32 commandCount() const { return m_commandCount; }
    const CommandSender &commandSender() const { return m_sender; }
    // Tests set the directions to start a sweep from any state.
    SweepPolicy &sweepPolicy() { return m_sweep; }

    // One sweep tick, run by the sweep timer; a test runs one without waiting for it.
    void sweepTick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void fitOuterSize();

    void openTarget();
    void showTarget();
    void startSweep();
    void stopSweep();
    void levelChanged(int channel);
    void commandButtonClicked(const QString &command);

    // Sends, then shows and counts; a failed send raises and changes nothing.
    void sendAndShow(const QString &command);
    // Runs a command step: normally as it is, its handler's error box telling a failure;
    // while the sweep moves a slider, a failure is kept for the sweep tick instead.
    void runCommandStep(const std::function<void()> &step);
    void reportSweepFailure(const QString &text);

    quv::Dialogs &m_dialogs;
    CommandSender m_sender;
    SweepPolicy m_sweep;
    quint32 m_commandCount = 0;

    QLineEdit *m_targetAddress = nullptr;
    QPushButton *m_openButton = nullptr;
    QLabel *m_currentTarget = nullptr;
    std::array<QSlider *, DirectCommand::kLastChannel> m_levelSliders{}; // channel 1 first
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLabel *m_commandCountLabel = nullptr;
    QLabel *m_lastCommandLabel = nullptr;
    QTimer *m_sweepTimer = nullptr;

    bool m_outerSizeFitted = false;
    bool m_sweepMoving = false;
    std::optional<QString> m_sweepFailure;
    bool m_sweepFailureReported = false;
};

} // namespace quvdirect
