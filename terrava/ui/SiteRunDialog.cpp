#include "terrava/ui/SiteRunDialog.h"

#include "common/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace terrava {

SiteRunDialog::SiteRunDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("siteRunDialog"));
    setWindowTitle(title);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("siteSummary"));
    m_summary->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("siteProgress"));
    m_progress->setFormat(QStringLiteral("%v von %m"));
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("siteResults"));
    m_results->setHeaderLabels({QStringLiteral("Gerät"), QStringLiteral("Ergebnis")});
    m_results->setRootIsDecorated(false);
    m_results->setWordWrap(true);
    m_results->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_results->setMinimumSize(900, 280);

    m_cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_restoreButton = new QPushButton(QStringLiteral("Zurückspielen"), this);
    m_restoreButton->setObjectName(QStringLiteral("restoreButton"));
    m_restoreButton->hide();
    m_closeButton = new QPushButton(QStringLiteral("Schließen"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { done(quv::ModalYes); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_progress);
    layout->addWidget(m_results, 1);
    layout->addLayout(buttons);
}

void SiteRunDialog::startRun(const QString &what, int total)
{
    m_running = true;
    m_counted.clear();
    m_results->clear();
    m_summary->setText(what);
    m_progress->setRange(0, std::max(1, total));
    m_progress->setValue(0);
    m_progress->show();
    m_restoreButton->hide();
    m_closeButton->hide();
    m_cancelButton->show();
    m_cancelButton->setEnabled(true);
    m_cancelButton->setFocus();
}

void SiteRunDialog::addUnit(const QString &unit, const QString &result, bool failed, const QStringList &details,
                            bool outcome)
{
    // One line per unit, with its outcome; its notes, further outcomes and the fields
    // beneath it.
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < m_results->topLevelItemCount() && !item; ++i)
        if (m_results->topLevelItem(i)->text(0) == unit)
            item = m_results->topLevelItem(i);
    if (!item)
        item = new QTreeWidgetItem(m_results, {unit, QString()});
    const bool first = outcome && !m_counted.contains(unit);
    if (first) {
        item->setText(1, result);
        item->setToolTip(1, result);
        m_counted << unit;
        m_progress->setValue(std::min(m_progress->maximum(), int(m_counted.size())));
    } else {
        auto *line = new QTreeWidgetItem(item, {QString(), result});
        line->setToolTip(1, result);
    }
    if (failed)
        item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (const QString &detail : details) {
        auto *line = new QTreeWidgetItem(item, {QString(), QStringLiteral("    ") + detail});
        line->setToolTip(1, detail);
    }
    if (item->childCount() > 0) {
        m_results->setRootIsDecorated(true);
        item->setExpanded(true);
    }
    m_results->scrollToItem(item);
}

void SiteRunDialog::addNote(const QString &text)
{
    auto *item = new QTreeWidgetItem(m_results, {QString(), text});
    item->setToolTip(1, text);
}

void SiteRunDialog::finishRun(const QString &summary)
{
    m_running = false;
    m_summary->setText(summary);
    m_progress->setValue(m_progress->maximum());
    m_cancelButton->hide();
    m_restoreButton->hide();
    m_closeButton->show();
    m_closeButton->setDefault(true);
    m_closeButton->setFocus();
}

void SiteRunDialog::offerRestore(const QString &summary, bool anythingToSend)
{
    m_running = false;
    m_summary->setText(summary);
    m_progress->setValue(m_progress->maximum());
    m_closeButton->hide();
    m_cancelButton->show();
    m_cancelButton->setEnabled(true);
    m_restoreButton->setVisible(anythingToSend);
    m_restoreButton->setDefault(anythingToSend);
    (anythingToSend ? m_restoreButton : m_cancelButton)->setFocus();
}

void SiteRunDialog::cancel()
{
    if (!m_running) {
        QDialog::reject();
        return;
    }
    m_cancelButton->setEnabled(false);
    m_summary->setText(m_summary->text() + QStringLiteral(" – wird abgebrochen …"));
    Q_EMIT cancelRequested();
}

void SiteRunDialog::reject()
{
    // cancel() closes the dialog itself when no run is under way.
    cancel();
}

} // namespace terrava
