/*
 * Builds a fixed-size dialog whose text comes from build constants and the Qt library loaded at
 * run time. The constructor turns each string from the static list into one label, so the list
 * alone decides what is shown.
 */
#include "terrava/ui/InfoDialog.h"

#include "common/BuildInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QtGlobal>

namespace terrava {

QStringList InfoDialog::lines()
{
    const QString built = QString::fromLatin1(quv::kQtVersionBuiltWith);
    const QString running = QString::fromLatin1(qVersion());
    QString qt = QStringLiteral("Qt ") + running;
    // The build-time version is added only when it differs from the running one.
    if (running != built)
        qt += QStringLiteral(" (erstellt mit ") + built + QLatin1Char(')');
    return {
        QStringLiteral("Quv4 - Konfig, Version ") + QString::fromLatin1(quv::kVersion),
        QStringLiteral("Erstellt ") + QString::fromLatin1(quv::kBuildDate) + QStringLiteral(", ") + qt,
        QStringLiteral("\u00A9 ") + QString::fromLatin1(quv::kCopyrightYear) + QLatin1Char(' ')
            + QString::fromLatin1(quv::kCopyrightHolder),
#ifdef Q_OS_WIN
        QStringLiteral("Handbuch: LIESMICH.txt"),
#else
        QStringLiteral("Handbuch: man terrava"),
#endif
    };
}

InfoDialog::InfoDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("infoDialog"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(463, 219);
    const QStringList texts = lines();
    for (int i = 0; i < texts.size(); ++i) {
        auto *line = new QLabel(texts.at(i), this);
        line->setObjectName(QStringLiteral("infoLine%1").arg(i + 1));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The rows start at y = 48, 72, 96 and 120, which leaves the button at 168 clear.
        line->move(208, 48 + 24 * i);
        // No layout manages the labels, so each must be sized to its own text.
        line->adjustSize();
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(192, 168, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace terrava
