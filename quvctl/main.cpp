#include "common/QtTexts.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/Console.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The texts are UTF-8; a Windows console shows them right only with its output code
    // page set to UTF-8.
    quvctl::ConsoleSetup consoleSetup;
    quv::loadGermanQtTexts();
    QTextStream out(stdout);
    QTextStream err(stderr);
    quvctl::Console console{out, err, quvctl::isTerminal(stderr), consoleSetup.escapeCodes(stderr)};
    const int code = quvctl::run(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
