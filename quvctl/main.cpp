#include "common/QtTexts.h"
#include "quvctl/Commands.h"
#include "quvctl/Console.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quv::loadGermanQtTexts();
    QTextStream out(stdout);
    QTextStream err(stderr);
    quvctl::Console console{out, err, quvctl::isTerminal(stderr)};
    const int code = quvctl::run(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
