#pragma once

#include "common/ui/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace quvtest {

// Answers the windows' dialogs without a modal loop and records what was shown.
class FakeDialogs : public quv::Dialogs {
public:
    struct Box {
        enum Kind { Error, Information, Question } kind;
        QString caption;
        QString text;
    };

    std::vector<Box> boxes;
    int beeps = 0;
    int modalRuns = 0;
    QString lastModalTitle;

    // Answers for the next calls, taken in order. An empty name means "cancelled".
    std::deque<int> modalAnswers;  // default when empty: ModalClosed
    std::deque<bool> questionAnswers; // true for "Ja"; default when empty: "Nein"
    // Runs application dialogs for real (exec) instead of answering them.
    bool runModalDialogs = false;
    std::deque<QString> openNames;
    std::deque<QString> saveNames;
    std::vector<quv::FileDialogSpec> fileSpecs;

    // Runs while an application dialog is "open", before its answer is given.
    std::function<void(QDialog &)> whileModalOpen;
    // Runs while a box is "open" (e.g. to keep the event loop going as a modal box would).
    std::function<void(const Box &)> whileBoxOpen;

    void error(QWidget *parent, const QString &caption, const QString &text) override;
    void information(QWidget *parent, const QString &caption, const QString &text) override;
    bool question(QWidget *parent, const QString &caption, const QString &text) override;
    int execModal(QDialog &dialog) override;
    QString openFileName(QWidget *parent, const quv::FileDialogSpec &request) override;
    QString saveFileName(QWidget *parent, const quv::FileDialogSpec &request) override;
    // The next of folderNames (empty: cancelled); the captions are kept.
    QString folderName(QWidget *parent, const QString &caption) override;
    std::deque<QString> folderNames;
    QStringList folderCaptions;
    void beep() override { ++beeps; }
    // Prints into the next PDF file of printFiles (A4, as the real printer starts); false
    // when none is left (the user cancelled) or paint fails. The titles are kept.
    bool print(QWidget *parent, const QString &title, const std::function<bool(QPagedPaintDevice &)> &paint) override;
    std::deque<QString> printFiles;
    QStringList printTitles;

    int count(Box::Kind kind, const QString &text) const;
    QStringList texts() const;
};

} // namespace quvtest
