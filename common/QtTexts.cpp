#include "common/QtTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace quv {

QStringList qtTranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool loadGermanQtTexts(const QStringList &folders)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // qtbase_de as Qt installs it; qt_de as windeployqt writes it (Qt's texts merged into one file).
    for (const QString &folder : folders) {
        for (const QString &name : {QStringLiteral("qtbase_de"), QStringLiteral("qt_de")}) {
            auto *translator = new QTranslator(app);
            if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
                return true;
            delete translator;
        }
    }
    return false;
}

} // namespace quv
