#include "quvctl/BackgroundWriter.h"

#include "quvctl/ConfigFile.h"
#include "quvctl/Failure.h"

#include <QEventLoop>

namespace quvctl {

BackgroundWriter::BackgroundWriter()
{
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BackgroundWriter::~BackgroundWriter()
{
    m_thread.quit();
    m_thread.wait();
}

void BackgroundWriter::write(const QString &fileName, const QByteArray &bytes, Done done)
{
    ++m_pending;
    QMetaObject::invokeMethod(
        m_worker,
        [this, fileName, bytes, done = std::move(done)] {
            QString error;
            try {
                writeFileSafely(fileName, bytes);
            } catch (const Failure &f) {
                error = f.text();
            }
            QMetaObject::invokeMethod(
                this,
                [this, done, error] {
                    --m_pending;
                    done(error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundWriter::waitForAll()
{
    while (m_pending > 0) {
        QEventLoop loop;
        // Every write reports through this thread's event loop; one report at a time.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace quvctl
