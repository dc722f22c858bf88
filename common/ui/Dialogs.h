#pragma once

#include <QString>
#include <functional>

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace quv {

// How a modal dialog run through Dialogs::execModal ended. Closed is 0, the code QDialog
// gives a dialog closed by its frame or by Escape; the others are set by our dialogs.
// The codes stay in memory: nothing stores or sends them.
enum ModalResult : int { ModalClosed = 0, ModalYes = 1, ModalNo = 2 };

struct FileDialogSpec {
    QString filter;        // e.g. "quv (*.quv)"
    QString defaultSuffix; // added to a name typed without one; empty for none
};

// Every modal interaction of the windows goes through this interface, so that tests
// answer it without a modal loop. The real implementation is QtDialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void error(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void information(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A question with the buttons "Ja" and "Nein"; true for "Ja".
    virtual bool question(QWidget *parent, const QString &caption, const QString &text) = 0;
    // Runs an application dialog (the IP question, the Info box) modally; returns its result code.
    virtual int execModal(QDialog &dialog) = 0;
    // Empty when the user cancelled.
    virtual QString openFileName(QWidget *parent, const FileDialogSpec &request) = 0;
    virtual QString saveFileName(QWidget *parent, const FileDialogSpec &request) = 0;
    // A folder, existing or made in the dialog; empty when the user cancelled.
    virtual QString folderName(QWidget *parent, const QString &caption) = 0;
    virtual void beep() = 0;
    // Prints: a preview of the pages, whose print button opens the system's print dialog
    // (on Linux with "print to file" as PDF, on Windows with every installed printer,
    // "Microsoft Print to PDF" among them). paint draws every page onto the device it is
    // given, once for the preview and once for the printer; it returns false when it
    // could not. False when the user cancelled or nothing was printed.
    virtual bool print(QWidget *parent, const QString &title, const std::function<bool(QPagedPaintDevice &)> &paint) = 0;
};

// The real dialogs. The file dialogs open in the user's documents folder (on Windows the
// known folder, so one that OneDrive redirects too), never in the program's own folder,
// whose files are lost with the next unzipped version; after a file was chosen they open
// where it was, for as long as the program runs.
class QtDialogs final : public Dialogs {
public:
    void error(QWidget *parent, const QString &caption, const QString &text) override;
    void information(QWidget *parent, const QString &caption, const QString &text) override;
    bool question(QWidget *parent, const QString &caption, const QString &text) override;
    int execModal(QDialog &dialog) override;
    QString openFileName(QWidget *parent, const FileDialogSpec &request) override;
    QString saveFileName(QWidget *parent, const FileDialogSpec &request) override;
    QString folderName(QWidget *parent, const QString &caption) override;
    void beep() override;
    bool print(QWidget *parent, const QString &title, const std::function<bool(QPagedPaintDevice &)> &paint) override;

    // Where the next file dialog opens.
    QString fileFolder() const;

private:
    QString runFileDialog(QWidget *parent, const FileDialogSpec &request, int acceptMode);

    QString m_lastFolder;
};

} // namespace quv
