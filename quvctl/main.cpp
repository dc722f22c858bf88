#include "common/QtTexts.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/Console.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

int main(int argc, char **argv)
{
    // The report's PDF needs the system's fonts, which come with a GUI application: on
    // Linux the offscreen platform (no display needed, nothing shown), on Windows the usual
    // one, which shows nothing either without a window. Every other command stays without.
    QStringList commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (quvctl::needsGuiApplication(commandLine)) {
#ifndef Q_OS_WIN
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // A Windows console set to UTF-8 for what writes bytes to it (Qt's own warnings), and
    // given back as it was found.
    quvctl::ConsoleSetup consoleSetup;
    quv::loadGermanQtTexts();
    // A Windows console is given the texts as characters, not as bytes.
    const std::unique_ptr<QIODevice> outConsole = quvctl::consoleDevice(stdout);
    const std::unique_ptr<QIODevice> errConsole = quvctl::consoleDevice(stderr);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (outConsole)
        out.setDevice(outConsole.get());
    if (errConsole)
        err.setDevice(errConsole.get());
    quvctl::Console console{out, err, quvctl::isTerminal(stderr), consoleSetup.escapeCodes(stderr)};
    const int code = quvctl::run(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
