#include "tests/support/Pump.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

namespace quvtest {

bool pumpUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

WhileModal::WhileModal(std::function<void(QWidget &)> act, int timeoutMs) : m_act(std::move(act))
{
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        m_poll.stop();
        m_deadline.stop();
        m_acted = true;
        m_act(*modal);
    });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(timeoutMs);
    QObject::connect(&m_deadline, &QTimer::timeout, [this] {
        m_poll.stop();
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    m_poll.start();
    m_deadline.start();
}

} // namespace quvtest
