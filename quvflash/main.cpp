#include "common/ui/Dialogs.h"
#include "common/ui/Handler.h"
#include "quvflash/ui/UpdaterWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quv::setApplicationTitle(QStringLiteral("Update-Tool f. Terrava"));
    quv::QtDialogs dialogs;
    quvflash::UpdaterWindow form(dialogs);
    form.show();
    return app.exec();
}
