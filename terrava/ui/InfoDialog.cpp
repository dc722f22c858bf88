#include "terrava/ui/InfoDialog.h"

#include <QLabel>
#include <QPushButton>

namespace terrava {

InfoDialog::InfoDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("infoDialog"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(463, 219);
    // The four lines still carry the placeholder texts they were laid out with.
    for (int i = 0; i < 4; ++i) {
        auto *line = new QLabel(QStringLiteral("Label%1").arg(i + 1), this);
        line->setObjectName(QStringLiteral("infoLine%1").arg(i + 1));
        line->move(208, 48 + 24 * i);
        line->adjustSize();
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(192, 168, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace terrava
