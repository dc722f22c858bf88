#include "common/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quv {

namespace {

void messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

QString runFileDialog(QWidget *parent, const FileDialogSpec &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // The open dialog takes a name that does not exist too; opening it then reports the error.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void QtDialogs::error(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Critical, caption, text);
}

void QtDialogs::information(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Information, caption, text);
}

bool QtDialogs::question(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::execModal(QDialog &dialog)
{
    return dialog.exec();
}

QString QtDialogs::openFileName(QWidget *parent, const FileDialogSpec &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtDialogs::saveFileName(QWidget *parent, const FileDialogSpec &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace quv
