#include "common/QtTexts.h"
#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "quvflash/ui/UpdaterWindow.h"

#include <QApplication>

int main(int, char **argv)
{
    // The program takes no command line, Qt's own options (-style, -reverse, ...) included:
    // Qt sees the program's name only.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    quv::loadGermanQtTexts();
    quv::setApplicationTitle(QStringLiteral("Update-Tool f. Terrava"));
    quv::QtDialogs dialogs;
    quvflash::UpdaterWindow form(dialogs);
    form.show();
    return app.exec();
}
