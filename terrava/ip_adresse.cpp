/*
 * Lays out a small question of fixed size about changing the IP address. Each button ends the
 * dialog through done() with its own result code, so whoever runs it reads the answer from the
 * dialog's result. The label and buttons are children of the dialog and are deleted with it.
 */
#include "ip_adresse.h"

#include "Dialogs.h"
#include "Glyphs.h"

#include <QLabel>
#include <QPushButton>

namespace terrava {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("IP-Adresse"));
    setFixedSize(197, 114);

    Label1 = new QLabel(QStringLiteral("IP-Adresse verändern?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 16, 181, 17);
    Label1->setAlignment(Qt::AlignCenter);

    BitBtn1 = new QPushButton(glyphIcon(Glyph::Yes), QStringLiteral("Ja"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(16, 64, 75, 25);
    BitBtn2 = new QPushButton(glyphIcon(Glyph::No), QStringLiteral("Nein"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(106, 64, 75, 25);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(quv::MrYes); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(quv::MrNo); });
}

} // namespace terrava
