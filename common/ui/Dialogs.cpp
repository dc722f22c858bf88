#include "common/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

namespace quv {

namespace {

void messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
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

QString QtDialogs::fileFolder() const
{
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString QtDialogs::runFileDialog(QWidget *parent, const FileDialogSpec &request, int acceptMode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(static_cast<QFileDialog::AcceptMode>(acceptMode));
    dialog.setDirectory(fileFolder());
    // The open dialog takes a name that does not exist too; opening it then reports the error.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString QtDialogs::openFileName(QWidget *parent, const FileDialogSpec &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtDialogs::saveFileName(QWidget *parent, const FileDialogSpec &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

QString QtDialogs::folderName(QWidget *parent, const QString &caption)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, caption, fileFolder());
    if (chosen.isEmpty())
        return QString();
    m_lastFolder = chosen;
    return chosen;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

bool QtDialogs::print(QWidget *parent, const QString &title, const std::function<bool(QPagedPaintDevice &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    bool painted = false;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter *target) { painted = paint(*target); });
    // Accepted once the pages went to the printer the print dialog chose.
    return preview.exec() == QDialog::Accepted && painted;
}

} // namespace quv
