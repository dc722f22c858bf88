#pragma once

#include <QStringList>

namespace quv {

// Where Qt's German texts are looked for, in this order: a "translations" folder beside
// the program (the portable Windows zip carries them there), then the folder where Qt's
// translations are installed.
QStringList qtTranslationFolders();

// Makes Qt's own texts German whatever the system's language, as all of the tools' own
// texts are: standard buttons, file dialogs, the context menus of edit fields, Qt's file
// error texts. Loads Qt's "qtbase_de" from the first folder that holds it and installs it
// in the running application, which keeps it to its end. Call once, after the application
// object exists. Returns false when no folder holds it; Qt then speaks English.
bool loadGermanQtTexts(const QStringList &folders = qtTranslationFolders());

} // namespace quv
