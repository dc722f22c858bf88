#include "quvctl/BackgroundWriter.h"

#include "common/Error.h"
#include "common/SafeWrite.h"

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
                quv::writeFileSafely(fileName, bytes);
            } catch (const quv::Error &e) {
                error = e.text();
            }
            QMetaObject::invokeMethod(
                this,
                [this, done, error] {
                    --m_pending;
                    done(error);
                    if (m_pending == 0 && m_idle)
                        m_idle->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundWriter::waitForAll()
{
    if (m_pending == 0)
        return;
    // Every write reports through this thread's event loop; the last one ends the wait.
    QEventLoop loop;
    m_idle = &loop;
    loop.exec();
    m_idle = nullptr;
}

} // namespace quvctl
