#include "terrava/ui/IpChangeQuestion.h"

#include "common/ui/Dialogs.h"
#include "common/ui/WindowPlacement.h"
#include "terrava/ui/Glyphs.h"

#include <QLabel>
#include <QPushButton>

namespace terrava {

IpChangeQuestion::IpChangeQuestion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ipChangeQuestion"));
    setWindowTitle(QStringLiteral("IP-Adresse"));
    // Until it is shown the frame is not known: the whole size goes to the client area.
    setFixedSize(kOuterWidth, kOuterHeight);

    // Laid out for the client area that is left inside a desktop frame (some 181 by 75).
    auto *question = new QLabel(QStringLiteral("IP-Adresse verändern?"), this);
    question->setObjectName(QStringLiteral("question"));
    question->setGeometry(8, 8, 165, 17);
    question->setAlignment(Qt::AlignCenter);

    auto *yes = new QPushButton(glyphIcon(Glyph::Yes), QStringLiteral("Ja"), this);
    yes->setObjectName(QStringLiteral("yesButton"));
    yes->setGeometry(8, 40, 75, 25);
    auto *no = new QPushButton(glyphIcon(Glyph::No), QStringLiteral("Nein"), this);
    no->setObjectName(QStringLiteral("noButton"));
    no->setGeometry(98, 40, 75, 25);

    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setWordWrap(true);
    m_warning->setGeometry(8, 72, kWarnedWidth - 16 - 16, 56);
    m_warning->hide();

    connect(yes, &QPushButton::clicked, this, [this] { done(quv::ModalYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(quv::ModalNo); });
}

QSize IpChangeQuestion::outerSize() const
{
    // Tests the text, not the visibility, because a child label does not count as visible until
    // its dialog is shown.
    return m_warning->text().isEmpty() ? QSize(kOuterWidth, kOuterHeight) : QSize(kWarnedWidth, kWarnedHeight);
}

void IpChangeQuestion::setWarning(const QString &text)
{
    m_warning->setText(text);
    m_warning->setVisible(!text.isEmpty());
    setFixedSize(outerSize());
}

void IpChangeQuestion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    quv::placeCentred(*this, outerSize());
}

} // namespace terrava
