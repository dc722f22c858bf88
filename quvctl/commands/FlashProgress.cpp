/*
 * Renders transfer progress as text bars and keeps a block of them current on a terminal. Each
 * change goes into the row map first; a draw then moves the cursor up over the lines it last
 * wrote, clears from there and writes every row again.
 */
#include "quvctl/commands/FlashProgress.h"

namespace quvctl {

QString progressBar(const QString &label, int acknowledged, int count)
{
    constexpr int kWidth = 30;
    const int percent = count > 0 ? acknowledged * 100 / count : 0;
    const int filled = count > 0 ? acknowledged * kWidth / count : 0;
    return QStringLiteral("\r%1 [%2%3] %4 % (%5/%6)")
        .arg(label, QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('-')))
        .arg(percent, 3)
        .arg(acknowledged)
        .arg(count);
}

void ProgressBoard::set(size_t index, const QString &label, int acknowledged, int count)
{
    m_rows[index] = Row{label, acknowledged, count};
    // Within 100 ms of the last draw a new value is only stored and shows up with a later draw;
    // the first call draws at once because the clock has not started.
    if (!m_clock.isValid() || m_clock.elapsed() >= 100)
        draw(m_rows);
}

void ProgressBoard::remove(size_t index)
{
    m_rows.erase(index);
    draw(m_rows);
}

void ProgressBoard::draw(const std::map<size_t, Row> &rows)
{
    m_clock.start();
    if (m_drawn > 0)
        m_err << QStringLiteral("\x1b[%1A").arg(m_drawn);
    m_err << QStringLiteral("\r\x1b[J");
    for (const auto &[index, row] : rows)
        m_err << progressBar(row.label, row.acknowledged, row.count).mid(1) << QLatin1Char('\n');
    m_drawn = int(rows.size());
    m_err.flush();
}

} // namespace quvctl
