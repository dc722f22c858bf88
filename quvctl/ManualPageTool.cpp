// Writes the manual page quvctl(1) from the command table, at build time:
//   quvctl_manual_page VERSION DATE OUTPUT
#include "quvctl/commands/CommandTable.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: quvctl_manual_page VERSION DATE OUTPUT\n");
        return 2;
    }
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(quvctl::manualPage(args[1], args[2]).toLatin1()) < 0 || !out.flush()) {
        std::fprintf(stderr, "quvctl_manual_page: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
