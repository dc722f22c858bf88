#include "quvdirect/ui/ConsoleWindow.h"
#include "common/QtTexts.h"
#include "common/ui/Dialogs.h"

#include <QApplication>

int main(int, char **argv)
{
    // The program takes no command line, Qt's own options (-style, -reverse, ...) included:
    // Qt sees the program's name only.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    quv::loadGermanQtTexts();
    quv::QtDialogs dialogs;
    quvdirect::ConsoleWindow form(dialogs);
    form.show();
    return app.exec();
}
