#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace terrava {

// The dialog of a site's backup or restore: while it runs, its progress over the units
// and "Abbrechen"; each unit's line as its outcome comes (with the fields a restore would
// change beneath it); at the end the summary and "Schließen", or after a restore's preview
// "Zurückspielen" (the dialog's result quv::ModalYes) beside "Abbrechen".
//
// While a run is under way the dialog cannot be closed: closing it (Escape, its frame)
// asks to cancel, as "Abbrechen" does.
//
// Object names: "siteProgress", "siteResults", "siteSummary", "cancelButton",
// "restoreButton", "closeButton".
class SiteRunDialog : public QDialog {
    Q_OBJECT
public:
    SiteRunDialog(const QString &title, QWidget *parent);

    // A run of `total` units starts: `what` tells what happens ("Sichere 3 Geräte …").
    void startRun(const QString &what, int total);
    // A unit's text: its name, the text, the lines beneath it; a failed one is marked as
    // such. Each unit has one line, whose text is its first outcome (`outcome`: not a note
    // before it), which counts towards the progress; notes, later outcomes and the details
    // go beneath it.
    void addUnit(const QString &unit, const QString &result, bool failed, const QStringList &details = {},
                 bool outcome = true);
    // A line about the folder rather than a unit (an entry left aside).
    void addNote(const QString &text);
    // The run is over: the summary, and "Schließen".
    void finishRun(const QString &summary);
    // The preview is over: the summary, and "Zurückspielen" unless nothing may be sent.
    void offerRestore(const QString &summary, bool anythingToSend);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // "Abbrechen" while a run is under way (or the dialog asked to close then).
    void cancelRequested();

protected:
    void reject() override;

private:
    void cancel();

    QLabel *m_summary;
    QProgressBar *m_progress;
    QTreeWidget *m_results;
    QPushButton *m_cancelButton;
    QPushButton *m_restoreButton;
    QPushButton *m_closeButton;
    bool m_running = false;
    QStringList m_counted; // the units with a line
};

} // namespace terrava
