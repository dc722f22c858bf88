/*
 * Gives the fuzz targets their shared surroundings: one Qt application per process, link settings
 * that stay on loopback, a scratch folder and delivery of posted events. A missing port or folder
 * aborts the run.
 */
#include "fuzz/support/FuzzApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <memory>

namespace quvfuzz {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "quvfuzz";
    static char *argv[] = {name, nullptr};
    // Lives until the process ends; libFuzzer exits without unwinding.
    new QCoreApplication(argc, argv);
}

quint16 closedLoopbackPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0)) {
        std::fprintf(stderr, "no loopback port\n");
        std::abort();
    }
    // Read before close(), which resets the local port to 0.
    const quint16 port = probe.localPort();
    probe.close();
    return port;
}

devicelink::LinkSettings loopbackLink()
{
    return devicelink::LinkSettings{0, closedLoopbackPort(), QHostAddress(QHostAddress::LocalHost)};
}

QString scratchDir()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>();
        if (!d->isValid()) {
            std::fprintf(stderr, "no scratch folder\n");
            std::abort();
        }
        return d;
    }();
    return dir->path();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, 0);
    // Outside an event loop, the call above leaves deferred deletes queued; they must be asked for
    // by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace quvfuzz
