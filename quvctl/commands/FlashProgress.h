#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <map>

namespace quvctl {

// "\rLABEL [#####-----]  33 % (1/3)": one transfer's bar, drawn over itself.
QString progressBar(const QString &label, int acknowledged, int count);

// The progress of the transfers under way on a terminal: one line per device, drawn anew
// in place (at most ten times a second, and whenever a device leaves), wiped at the end.
class ProgressBoard {
public:
    explicit ProgressBoard(QTextStream &err) : m_err(err) {}
    ~ProgressBoard() { draw({}); }

    void set(size_t index, const QString &label, int acknowledged, int count);
    void remove(size_t index);

private:
    struct Row {
        QString label;
        int acknowledged = 0;
        int count = 0;
    };

    void draw(const std::map<size_t, Row> &rows);

    QTextStream &m_err;
    std::map<size_t, Row> m_rows;
    int m_drawn = 0;
    QElapsedTimer m_clock;
};

} // namespace quvctl
