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
    const auto stream = [](const std::unique_ptr<QIODevice> &console, FILE *file) {
        return console ? std::make_unique<QTextStream>(console.get()) : std::make_unique<QTextStream>(file);
    };
    const std::unique_ptr<QTextStream> outStream = stream(outConsole, stdout);
    const std::unique_ptr<QTextStream> errStream = stream(errConsole, stderr);
    QTextStream &out = *outStream;
    QTextStream &err = *errStream;
    quvctl::Console console{out, err, quvctl::isTerminal(stderr), consoleSetup.escapeCodes(stderr)};
    const int code = quvctl::run(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
