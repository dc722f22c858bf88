#include "terrava/site/BackgroundWriter.h"

#include "common/Error.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace site {

BackgroundWriter::BackgroundWriter() : m_thread(new QThread), m_receiver(std::make_shared<Receiver>())
{
    m_worker = new QObject;
    m_receiver->writer = this;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

BackgroundWriter::~BackgroundWriter()
{
    {
        QMutexLocker lock(&m_receiver->mutex);
        m_receiver->writer = nullptr;
    }
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kWaitMs))) {
        delete m_thread;
        return;
    }
    // A write hangs in the system (a medium gone): the thread and what it writes are left
    // to the end of the program; its report finds no receiver, as this object is gone.
}

void BackgroundWriter::run(std::function<QString()> work, Done done)
{
    const int number = m_nextNumber++;
    m_waiting.emplace_back(number, std::move(done));
    QMetaObject::invokeMethod(
        m_worker,
        [receiver = m_receiver, work = std::move(work), number] {
            // Nothing thrown here may leave the thread: every failure becomes the work's text.
            QString error;
            try {
                error = work();
            } catch (const quv::Error &e) {
                error = e.text();
            } catch (const std::exception &e) {
                error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                error = QStringLiteral("Schreiben gescheitert");
            }
            // The writer may have given up and gone; the lock keeps it while the report is posted.
            QMutexLocker lock(&receiver->mutex);
            BackgroundWriter *writer = receiver->writer;
            if (!writer)
                return;
            QMetaObject::invokeMethod(
                writer,
                [writer, number, error] { writer->reported(number, error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundWriter::reported(int number, const QString &error)
{
    const auto it =
        std::find_if(m_waiting.begin(), m_waiting.end(), [number](const auto &w) { return w.first == number; });
    if (it == m_waiting.end())
        return; // given up already
    Done done = std::move(it->second);
    m_waiting.erase(it);
    done(error);
    if (m_idle)
        m_idle->quit();
}

void BackgroundWriter::waitForAll(int waitMs)
{
    if (m_waiting.empty())
        return;
    // Every write reports through this thread's event loop; the last one ends the wait.
    // The timer starts again with each report, so a long queue of healthy writes is not cut.
    QEventLoop loop;
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_idle = &loop;
    size_t lastPending = 0;
    while (!m_waiting.empty()) {
        if (m_waiting.size() == lastPending)
            break; // the timer ran out without a report
        lastPending = m_waiting.size();
        stuck.start(waitMs);
        loop.exec();
    }
    m_idle = nullptr;
    // What is still outstanding is given up.
    std::vector<std::pair<int, Done>> givenUp = std::move(m_waiting);
    m_waiting.clear();
    for (auto &w : givenUp)
        w.second(QStringLiteral("nach %1 ms noch nicht geschrieben").arg(waitMs));
}

} // namespace site
