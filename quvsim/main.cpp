// quvsim: plays Quv4 devices on the network for tests, demos and users who want to see
// how a tool behaves against one or a thousand devices, with faults on request.
#include "quvsim/EventLog.h"
#include "quvsim/SignalWatcher.h"
#include "quvsim/SimOptions.h"
#include "quvsim/Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace quvsim;

namespace {

// Sockets per device (two ports), the wildcard pair, the extra answer addresses and
// what Qt and the log keep open.
constexpr int kSpareFiles = 64;

int failure(const QString &text, int code)
{
    std::fprintf(stderr, "quvsim: %s\n", qPrintable(text));
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quvsim"));

    SimOptions options;
    QString error;
    switch (parseOptions(QCoreApplication::arguments(), options, &error)) {
    case ParseOutcome::Help:
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    case ParseOutcome::Error:
        std::fprintf(stderr, "quvsim: %s\nTry 'quvsim --help'.\n", qPrintable(error));
        return 2;
    case ParseOutcome::Run:
        break;
    }

    if (options.printAddresses) {
        for (const QHostAddress &address : boundAddresses(options))
            std::printf("%s\n", qPrintable(address.toString()));
        return 0;
    }

    const int files = 2 * int(options.devices.size()) + int(options.faults.answerFromAddresses().size()) + kSpareFiles;
    if (!ensureOpenFileLimit(files, &error))
        return failure(error, 1);

    SignalWatcher signals_;
    if (!signals_.install(&error))
        return failure(error, 1);

    EventLog log;
    if (!log.open(options.logPath, &error))
        return failure(error, 1);

    Simulator simulator(options, log);
    if (!simulator.start(&error))
        return failure(error, 1);

    QObject::connect(&signals_, &SignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QObject::connect(&signals_, &SignalWatcher::stateDumpRequested, &simulator, &Simulator::writeAllState);

    if (!options.readyFile.isEmpty()) {
        QFile ready(options.readyFile);
        if (!ready.open(QIODevice::WriteOnly) || ready.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n') < 0)
            return failure(options.readyFile % QStringLiteral(": ") % ready.errorString(), 1);
    }
    std::fprintf(stderr, "quvsim: %d device(s) on ports %u and %u\n", int(options.devices.size()),
                 unsigned(options.port), unsigned(options.directPort));

    const int code = app.exec();
    simulator.writeAllState();
    return code;
}
