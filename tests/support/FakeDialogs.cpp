#include "tests/support/FakeDialogs.h"

#include <QDialog>
#include <QPageLayout>
#include <QPdfWriter>

namespace quvtest {

void FakeDialogs::error(QWidget *, const QString &caption, const QString &text)
{
    boxes.push_back({Box::Error, caption, text});
    if (whileBoxOpen)
        whileBoxOpen(boxes.back());
}

void FakeDialogs::information(QWidget *, const QString &caption, const QString &text)
{
    boxes.push_back({Box::Information, caption, text});
    if (whileBoxOpen)
        whileBoxOpen(boxes.back());
}

bool FakeDialogs::question(QWidget *, const QString &caption, const QString &text)
{
    boxes.push_back({Box::Question, caption, text});
    if (whileBoxOpen)
        whileBoxOpen(boxes.back());
    if (questionAnswers.empty())
        return false;
    const bool yes = questionAnswers.front();
    questionAnswers.pop_front();
    return yes;
}

int FakeDialogs::execModal(QDialog &dialog)
{
    ++modalRuns;
    lastModalTitle = dialog.windowTitle();
    if (whileModalOpen)
        whileModalOpen(dialog);
    if (runModalDialogs)
        return dialog.exec();
    if (modalAnswers.empty())
        return quv::ModalClosed;
    const int answer = modalAnswers.front();
    modalAnswers.pop_front();
    return answer;
}

QString FakeDialogs::folderName(QWidget *, const QString &caption)
{
    folderCaptions << caption;
    if (folderNames.empty())
        return QString();
    const QString name = folderNames.front();
    folderNames.pop_front();
    return name;
}

QString FakeDialogs::openFileName(QWidget *, const quv::FileDialogSpec &request)
{
    fileSpecs.push_back(request);
    if (openNames.empty())
        return QString();
    QString name = openNames.front();
    openNames.pop_front();
    return name;
}

QString FakeDialogs::saveFileName(QWidget *, const quv::FileDialogSpec &request)
{
    fileSpecs.push_back(request);
    if (saveNames.empty())
        return QString();
    QString name = saveNames.front();
    saveNames.pop_front();
    return name;
}

int FakeDialogs::count(Box::Kind kind, const QString &text) const
{
    int n = 0;
    for (const Box &b : boxes)
        if (b.kind == kind && b.text == text)
            ++n;
    return n;
}

QStringList FakeDialogs::texts() const
{
    QStringList out;
    for (const Box &b : boxes)
        out << b.text;
    return out;
}

bool FakeDialogs::print(QWidget *, const QString &title, const std::function<bool(QPagedPaintDevice &)> &paint)
{
    printTitles << title;
    if (printFiles.empty())
        return false;
    QPdfWriter writer(printFiles.front());
    printFiles.pop_front();
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    return paint(writer);
}

} // namespace quvtest
