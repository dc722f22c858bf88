#include "common/ui/ErrorBox.h"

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
