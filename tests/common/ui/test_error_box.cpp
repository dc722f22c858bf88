#include "common/ui/ErrorBox.h"
#include "tests/support/FakeDialogs.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <gtest/gtest.h>

TEST(ErrorBoxText, AddsFullStopOnlyAfterCharactersThatSortAfterDot)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"Package-Größe zu hoch", "Package-Größe zu hoch."},
        {"Es wurden nicht alle Bytes gesendet.", "Es wurden nicht alle Bytes gesendet."},
        {"'' ist kein gültiger Integerwert", "'' ist kein gültiger Integerwert."},
        {"Fehler (5)", "Fehler (5)"},  // ')' sorts before '.'
        {"Fehler -", "Fehler -"},      // '-' sorts before '.'
        {"Nummer 7", "Nummer 7."},     // digits sort after '.'
        {"x/", "x/."},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::errorBoxText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ApplicationTitle, DefaultIsProgramNameWithFirstLetterKeptAndTheRestLowered)
{
    struct Case { const char *path; const char *title; };
    const Case cases[] = {
        {"/usr/bin/quvdirect", "quvdirect"},
        {"C:/Tools/quvdirect.exe", "quvdirect"},
        {"C:/Tools/QUVDIRECT.exe", "Quvdirect"},
        {"/opt/Quvdirect", "Quvdirect"},
        {"C:/Tools/qUVDIRECT.EXE", "quvdirect"},
        {"/opt/quv.direct.exe", "quv.direct"},     // only the last extension goes
        {"C:/Tools/Ärger.exe", "Ärger"},
        {"C:/Tools/ÄRGER.exe", "Ärger"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::defaultApplicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

// The handler boundary: what a handler raises becomes the error box's text, one box for
// each failing run, titled with the application title; a handler that runs through shows none.
TEST(Handler, RaisedErrorsBecomeOneErrorBoxEach)
{
    const struct {
        const char *what;
        std::function<void()> run;
        std::optional<QString> text;
        QString box; // what the box says: the text with its full stop
    } cases[] = {
        {"quv::Error", [] { throw quv::Error(QStringLiteral("Socket-Fehler # 10013")); },
         QStringLiteral("Socket-Fehler # 10013"), QStringLiteral("Socket-Fehler # 10013.")},
        {"bad_alloc", [] { throw std::bad_alloc(); }, QStringLiteral("Zu wenig Arbeitsspeicher"),
         QStringLiteral("Zu wenig Arbeitsspeicher.")},
        {"std::exception", [] { throw std::runtime_error("kaputt"); }, QStringLiteral("kaputt"),
         QStringLiteral("kaputt.")},
        {"nothing raised", [] {}, std::nullopt, QString()},
    };
    quv::setApplicationTitle(QStringLiteral("Quv4 - Test"));
    for (const auto &c : cases) {
        EXPECT_EQ(quv::errorRaisedBy(c.run), c.text) << c.what;
        quvtest::FakeDialogs dialogs;
        const auto slot = quv::handler(dialogs, nullptr, c.run);
        slot();
        slot();
        ASSERT_EQ(dialogs.boxes.size(), c.text ? 2u : 0u) << c.what;
        for (const auto &box : dialogs.boxes) {
            EXPECT_EQ(box.kind, quvtest::FakeDialogs::Box::Error) << c.what;
            EXPECT_EQ(box.caption, QStringLiteral("Quv4 - Test")) << c.what;
            EXPECT_EQ(box.text, c.box) << c.what;
        }
    }
    quv::setApplicationTitle(QString());
}
