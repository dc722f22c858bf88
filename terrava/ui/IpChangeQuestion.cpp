#include "terrava/ui/IpChangeQuestion.h"

#include "common/ui/Dialogs.h"
#include "terrava/ui/Glyphs.h"

#include <QLabel>
#include <QPushButton>

namespace terrava {

IpChangeQuestion::IpChangeQuestion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ipChangeQuestion"));
    setWindowTitle(QStringLiteral("IP-Adresse"));
    setFixedSize(197, 114);

    auto *question = new QLabel(QStringLiteral("IP-Adresse verändern?"), this);
    question->setObjectName(QStringLiteral("question"));
    question->setGeometry(8, 16, 181, 17);
    question->setAlignment(Qt::AlignCenter);

    auto *yes = new QPushButton(glyphIcon(Glyph::Yes), QStringLiteral("Ja"), this);
    yes->setObjectName(QStringLiteral("yesButton"));
    yes->setGeometry(16, 64, 75, 25);
    auto *no = new QPushButton(glyphIcon(Glyph::No), QStringLiteral("Nein"), this);
    no->setObjectName(QStringLiteral("noButton"));
    no->setGeometry(106, 64, 75, 25);

    connect(yes, &QPushButton::clicked, this, [this] { done(quv::MrYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(quv::MrNo); });
}

} // namespace terrava
