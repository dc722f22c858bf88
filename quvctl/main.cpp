#include "common/QtTexts.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/Console.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
