#pragma once

#include <QTimer>
#include <functional>

class QWidget;

namespace quvtest {

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 3000);
// Runs the event loop for the given time.
void pumpFor(int ms);

// Acts once on the modal widget of the next modal loop while that loop runs (a click on
// one of its buttons, say). Should none show within the time, whatever modal widget
// there is gets closed, so that the loop ends and the test goes on to fail on its checks.
class WhileModal {
public:
    explicit WhileModal(std::function<void(QWidget &)> act, int timeoutMs = 5000);
    bool acted() const { return m_acted; }

private:
    std::function<void(QWidget &)> m_act;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_acted = false;
};

} // namespace quvtest
