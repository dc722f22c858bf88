#include "common/FileErrors.h"

#include <QDir>
#include <QFileInfo>

namespace quv {

namespace {
QString fileErrorText(const QString &fileName, const QString &verdict, const QString &reason)
{
    const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    QString text = path + QLatin1Char(' ') + verdict;
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}
} // namespace

QString withDefaultSuffix(const QString &fileName, const QString &suffix)
{
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString fileOpenErrorText(const QString &fileName, const QString &reason)
{
    return fileErrorText(fileName, QStringLiteral("kann nicht geöffnet werden."), reason);
}

QString fileCreateErrorText(const QString &fileName, const QString &reason)
{
    return fileErrorText(fileName, QStringLiteral("kann nicht erstellt werden."), reason);
}

} // namespace quv
