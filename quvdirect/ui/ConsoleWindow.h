#pragma once

#include "quvdirect/core/CommandSender.h"
#include "quvdirect/core/SweepStep.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace quv {
class Dialogs;
}

namespace quvdirect {

// The control console: a level slider and command buttons per channel, the target
// address line and the sweep test. Every slider change and button click sends one
// command; the labels and the count follow only sends that succeeded.
class ConsoleWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int SweepInterval = 10; // ms

    explicit ConsoleWindow(quv::Dialogs &dialogs, quint16 port = CommandSender::DirectPort, QWidget *parent = nullptr);
    ~ConsoleWindow() override;

    // Top line
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button37 = nullptr; // "Open"

    // Level sliders of channels 1 to 5
    QSlider *TrackBar1 = nullptr;
    QSlider *TrackBar2 = nullptr;
    QSlider *TrackBar3 = nullptr;
    QSlider *TrackBar4 = nullptr;
    QSlider *TrackBar5 = nullptr;

    // Channel 1
    QPushButton *Lauter1 = nullptr;
    QPushButton *Leiser1 = nullptr;
    QPushButton *Stopp1 = nullptr;
    QPushButton *Ein = nullptr;
    QPushButton *Aus = nullptr;
    QPushButton *Button18 = nullptr;
    QPushButton *Button17 = nullptr;
    QPushButton *Button19 = nullptr;
    QPushButton *Button20 = nullptr;
    // Channel 2
    QPushButton *Lauter2 = nullptr;
    QPushButton *Leiser2 = nullptr;
    QPushButton *Stopp2 = nullptr;
    QPushButton *Button9 = nullptr;
    QPushButton *Button10 = nullptr;
    QPushButton *Button21 = nullptr;
    QPushButton *Button22 = nullptr;
    QPushButton *Button23 = nullptr;
    QPushButton *Button24 = nullptr;
    // Channel 3
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button11 = nullptr;
    QPushButton *Button12 = nullptr;
    QPushButton *Button25 = nullptr;
    QPushButton *Button26 = nullptr;
    QPushButton *Button27 = nullptr;
    QPushButton *Button28 = nullptr;
    // Channel 4
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *Button8 = nullptr;
    QPushButton *Button13 = nullptr;
    QPushButton *Button14 = nullptr;
    QPushButton *Button29 = nullptr;
    QPushButton *Button30 = nullptr;
    QPushButton *Button31 = nullptr;
    QPushButton *Button32 = nullptr;
    // Channel 5
    QPushButton *Button16 = nullptr;
    QPushButton *Button15 = nullptr;
    QPushButton *Button33 = nullptr;
    QPushButton *Button34 = nullptr;
    QPushButton *Button35 = nullptr;
    QPushButton *Button36 = nullptr;

    // Bottom line
    QPushButton *Button1 = nullptr; // "Start"
    QPushButton *Button2 = nullptr; // "Stop"
    QLabel *Label1 = nullptr;       // CommandCount
    QLabel *Label2 = nullptr;       // last command sent

    QTimer *Timer1 = nullptr; // sweep timer
    CommandSender IdUDPClient1;

    quint32 CommandCount = 0;
    SweepStep::Directions SweepUp{};

    // Handlers
    void FormCreate();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();
    void TrackBar5Change();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void Button37Click();

    void Lauter1Click();
    void Leiser1Click();
    void Stopp1Click();
    void EinClick();
    void AusClick();
    void Button18Click();
    void Button17Click();
    void Button19Click();
    void Button20Click();
    void Lauter2Click();
    void Leiser2Click();
    void Stopp2Click();
    void Button9Click();
    void Button10Click();
    void Button21Click();
    void Button22Click();
    void Button23Click();
    void Button24Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button11Click();
    void Button12Click();
    void Button25Click();
    void Button26Click();
    void Button27Click();
    void Button28Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button13Click();
    void Button14Click();
    void Button29Click();
    void Button30Click();
    void Button31Click();
    void Button32Click();
    void Button16Click();
    void Button15Click();
    void Button33Click();
    void Button34Click();
    void Button35Click();
    void Button36Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void fitOuterSize();

    // Send, then show and count; a failed send raises and changes nothing.
    void commandStep(const QString &text);
    void buttonClick(const QPushButton *button);
    void levelChange(int channel, const QSlider *slider);
    // Runs a handler's work: normally through the error box; while the sweep moves a
    // slider, a failure is kept for the sweep step instead.
    void runStep(const std::function<void()> &work);
    void reportSweepFailure(const QString &text);

    quv::Dialogs &m_dialogs;
    QHash<const QPushButton *, QString> m_buttonCommands;
    bool m_outerSizeFitted = false;
    bool m_sweepMoving = false;
    bool m_sweepHasFailure = false;
    QString m_sweepFailure;
    bool m_sweepFailureReported = false;
};

} // namespace quvdirect
