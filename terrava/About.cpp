/*
 * Builds a small fixed-size dialog with four labels and a default OK button that closes it.
 */
#include "About.h"

#include <QLabel>
#include <QPushButton>

namespace terrava {

TInfo::TInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(463, 219);
    // Pointers to the members let one loop create each label and store it in its own field.
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Label%1").arg(i + 1);
        auto *label = new QLabel(name, this);
        label->setObjectName(name);
        label->move(208, 48 + 24 * i);
        label->adjustSize();
        *labels[i] = label;
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(192, 168, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TInfo::Button1Click);
}

// accept() hides the dialog without destroying it, so the same instance can be shown again.
void TInfo::Button1Click()
{
    accept();
}

} // namespace terrava
