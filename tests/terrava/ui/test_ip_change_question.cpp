#include "terrava/ui/IpChangeQuestion.h"
#include "common/ui/Dialogs.h"
#include "tests/support/Pump.h"
#include "tests/support/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

// The real IP question, run modally: "Ja" gives yes, "Nein" no, closing it by its frame
// cancel. Each time it shows its question, 197 by 114 with its frame, centred on the screen.
TEST(IpChangeQuestion, RealDialogAnswersYesNoAndCancel)
{
    terrava::IpChangeQuestion question;
    quv::QtDialogs dialogs;
    const struct {
        const char *what;
        std::function<void(QWidget &)> answer;
        int result;
    } cases[] = {
        {"Ja", [](QWidget &d) { quvtest::child<QPushButton>(d, "yesButton")->click(); }, quv::ModalYes},
        {"Nein", [](QWidget &d) { quvtest::child<QPushButton>(d, "noButton")->click(); }, quv::ModalNo},
        {"closed by its frame", [](QWidget &d) { d.close(); }, quv::ModalClosed},
    };
    for (const auto &c : cases) {
        QString text;
        QRect frame;
        QRect area;
        quvtest::WhileModal answer([&](QWidget &d) {
            text = quvtest::child<QLabel>(d, "question")->text();
            frame = d.frameGeometry();
            area = d.screen()->availableGeometry();
            c.answer(d);
        });
        EXPECT_EQ(dialogs.execModal(question), c.result) << c.what;
        EXPECT_TRUE(answer.acted()) << c.what;
        EXPECT_EQ(text, QStringLiteral("IP-Adresse verändern?")) << c.what;
        EXPECT_EQ(frame.size(), QSize(197, 114)) << c.what;
        EXPECT_LE((frame.center() - area.center()).manhattanLength(), 2) << c.what;
        // Moved away between runs: it is centred anew when shown again.
        question.move(0, 0);
    }
    EXPECT_EQ(question.windowTitle(), QStringLiteral("IP-Adresse"));
}
