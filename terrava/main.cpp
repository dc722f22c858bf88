#include "common/QtTexts.h"
#include "common/ui/Dialogs.h"
#include "common/Error.h"
#include "common/ui/ErrorBox.h"
#include "terrava/ui/ConfigWindow.h"

#include <QApplication>
#include <memory>

int main(int, char **argv)
{
    // The program takes no command line, Qt's own options (-style, -reverse, ...) included:
    // Qt sees the program's name only.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    quv::loadGermanQtTexts();
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    quv::QtDialogs dialogs;
    std::unique_ptr<terrava::ConfigWindow> form;
    try {
        form = std::make_unique<terrava::ConfigWindow>(dialogs);
    } catch (const quv::Error &e) {
        // The port is taken: the start ends with the error box.
        quv::showErrorBox(dialogs, nullptr, e.text());
        return 1;
    }
    form->show();
    return app.exec();
}
