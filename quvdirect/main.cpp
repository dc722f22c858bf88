#include "quvdirect/ui/ConsoleWindow.h"
#include "common/ui/Dialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quv::QtDialogs dialogs;
    quvdirect::ConsoleWindow form(dialogs);
    form.show();
    return app.exec();
}
