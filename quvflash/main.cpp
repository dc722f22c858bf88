#include "Dialogs.h"
#include "Handler.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quv::setApplicationTitle(QStringLiteral("Update-Tool f. Terrava"));
    quv::QtDialogs dialogs;
    quvflash::TForm1 form(dialogs);
    form.show();
    return app.exec();
}
