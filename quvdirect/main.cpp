#include "ConsoleForm.h"
#include "Dialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quv::QtDialogs dialogs;
    quvdirect::TForm1 form(dialogs);
    form.show();
    return app.exec();
}
