#include "common/ui/ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quv {

namespace {
QString &titleStorage()
{
    static QString title;
    return title;
}
} // namespace

void setApplicationTitle(const QString &title)
{
    titleStorage() = title;
}

QString defaultApplicationTitle(const QString &programFilePath)
{
    const QString base = QFileInfo(programFilePath).completeBaseName();
    if (base.isEmpty())
        return base;
    // The first letter stays as it is; only the others are lowered.
    return base.left(1) + base.mid(1).toLower();
}

QString applicationTitle()
{
    if (!titleStorage().isEmpty())
        return titleStorage();
    return defaultApplicationTitle(QCoreApplication::applicationFilePath());
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showErrorBox(Dialogs &dialogs, QWidget *parent, const QString &text)
{
    dialogs.error(parent, applicationTitle(), errorBoxText(text));
}

} // namespace quv
