#include "common/QtTexts.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/Console.h"

#include <QCoreApplication>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// The texts are UTF-8; a Windows console shows them right only with its output code page
// set to UTF-8. The console's own page is given back at the end.
class Utf8Console {
public:
    Utf8Console() : m_saved(GetConsoleOutputCP())
    {
        if (m_saved != 0)
            SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console()
    {
        if (m_saved != 0)
            SetConsoleOutputCP(m_saved);
    }

private:
    UINT m_saved;
};

} // namespace
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
    const Utf8Console utf8Console;
#endif
    quv::loadGermanQtTexts();
    QTextStream out(stdout);
    QTextStream err(stderr);
    quvctl::Console console{out, err, quvctl::isTerminal(stderr)};
    const int code = quvctl::run(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
