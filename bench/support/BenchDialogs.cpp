#include "bench/support/BenchDialogs.h"

namespace bench {

void BenchDialogs::error(QWidget *, const QString &, const QString &text)
{
    errors.append(text);
    if (onError)
        onError(text);
}

void BenchDialogs::information(QWidget *, const QString &, const QString &text)
{
    informations.append(text);
    if (onInformation)
        onInformation(text);
}

int BenchDialogs::execModal(QDialog &)
{
    return quv::ModalNo;
}

QString BenchDialogs::openFileName(QWidget *, const quv::FileDialogSpec &)
{
    return fileName;
}

QString BenchDialogs::saveFileName(QWidget *, const quv::FileDialogSpec &)
{
    return fileName;
}

} // namespace bench
