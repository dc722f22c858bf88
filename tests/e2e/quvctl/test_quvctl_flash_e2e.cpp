// End-to-end stories of quvctl flash: batches, retries, many at a time, and only a unit's own acknowledgements.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

TEST_F(QuvctlE2E, FlashABatchOfThreeWithOneFailing)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 3);

    const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("192.168.1.250"),
                          QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252")});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("192.168.001.250  Update erfolgreich  (3 Blöcke")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(
        "192.168.001.251  Update fehlgeschlagen: keine Bestätigung für Block 2 von 3 innerhalb 4000 ms")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("192.168.001.252  Update erfolgreich  (3 Blöcke")));
    EXPECT_EQ(lines[3], QStringLiteral("2 von 3 Geräten aktualisiert"));
    EXPECT_EQ(lines[4], QStringLiteral("192.168.1.251")) << "the failed ones last, ready for the next command";
    EXPECT_TRUE(r.err.isEmpty()) << "no progress bar off a terminal";

    const QByteArray payload = firmware.mid(12);
    for (const char *device : {"192.168.1.250", "192.168.1.252"}) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(QLatin1String(device), "firmware.bin")) == payload; }, 5000));
    }
    EXPECT_EQ(deviceState(QStringLiteral("192.168.1.251")).value(QStringLiteral("firmwareUpdates")).toInt(), 0);
}

// Four devices, two tries more for each that falls silent during its transfer: .250 needs
// none, .251 loses its second acknowledgement once, .252 never acknowledges a block, .253
// is never ready. Each try is a line; a device that never got ready is not tried again.
TEST_F(QuvctlE2E, FlashRetriesTheDevicesThatFellSilentDuringTheirTransfer)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 3);
    const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("--retries"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("192.168.1.250"),
                              QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252"),
                              QStringLiteral("192.168.1.253")},
                             30000);
    EXPECT_EQ(r.code, 1);
    const QString silent = QStringLiteral("Update fehlgeschlagen: keine Bestätigung für Block %1 von 3 "
                                          "innerhalb 500 ms  (");
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14) << r.out.toStdString();
    const struct {
        const char *start;
        const char *end;
    } tries[] = {
        {"192.168.001.250  Update erfolgreich  (3 Blöcke, ", " s)"},  // at the first try: no word of tries
        {"192.168.001.251  Update fehlgeschlagen: keine Bestätigung für Block 2 von 3", ", Versuch 1 von 3)"},
        {"192.168.001.251  Update erfolgreich  (3 Blöcke, ", ", Versuch 2 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 1 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 2 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 3 von 3)"},
        {"192.168.001.253  Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 500 ms", ", Versuch 1 von 3)"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(tries[i].start))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QString::fromUtf8(tries[i].end))) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[1].contains(silent.arg(2))) << lines[1].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("Gerät            Ergebnis        Dauer  Versuche  Meldung"));
    const struct {
        const char *device;
        const char *result;
        int tries;
    } rows[] = {{"192.168.001.250", "erfolgreich", 1}, {"192.168.001.251", "erfolgreich", 2},
                {"192.168.001.252", "FEHLER     ", 3}, {"192.168.001.253", "FEHLER     ", 1}};
    for (int i = 0; i < 4; ++i) {
        const QString row = lines[8 + i];
        EXPECT_TRUE(row.startsWith(QStringLiteral("%1  %2").arg(QLatin1String(rows[i].device), QLatin1String(rows[i].result))))
            << row.toStdString();
        EXPECT_EQ(row.mid(40, 8), QStringLiteral("%1").arg(rows[i].tries, 8)) << row.toStdString();
    }
    EXPECT_EQ(lines[12], QStringLiteral("2 von 4 Geräten aktualisiert"));
    EXPECT_EQ(lines[13], QStringLiteral("192.168.1.252 192.168.1.253")) << "the failed ones last";

    const QByteArray payload = firmware.mid(12);
    for (const char *device : {"192.168.1.250", "192.168.1.251"}) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(QLatin1String(device), "firmware.bin")) == payload; }, 5000));
    }
}

// Twenty devices (192.168.1.200 to .219), eight at a time: .205 never answers "UPD_PREPAR",
// .212 loses the acknowledgement of its block 3. Each fails alone and with its reason;
// every other device keeps the firmware byte for byte after "UPD_START".
TEST_F(QuvctlE2E, FlashTwentyEightAtATimeWithTwoFailing)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 6);
    QStringList args{QStringLiteral("flash"), path("fw.fir"), QStringLiteral("--parallel"), QStringLiteral("8"),
                     QStringLiteral("--timeout"), QStringLiteral("1500")};
    QStringList devices;
    for (int i = 200; i < 220; ++i)
        devices << QStringLiteral("192.168.1.%1").arg(i);
    const QString neverReady = QStringLiteral("192.168.1.205");
    const QString losesAck = QStringLiteral("192.168.1.212");

    QElapsedTimer clock;
    clock.start();
    const Outcome r = quvctl(args + devices, 60000);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << "no progress lines off a terminal: " << r.err.toStdString();

    // One line per finished device, then the table of all in the order given.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const qsizetype tableStart = lines.indexOf(QStringLiteral("Gerät            Ergebnis        Dauer  Meldung"));
    ASSERT_EQ(tableStart, 21) << r.out.toStdString();
    EXPECT_TRUE(lines[20].isEmpty());
    EXPECT_EQ(lines[tableStart + 21], QStringLiteral("18 von 20 Geräten aktualisiert"));
    EXPECT_EQ(lines[tableStart + 22], QStringLiteral("192.168.1.205 192.168.1.212"));
    QStringList finished = lines.mid(0, 20);
    for (int i = 0; i < 20; ++i) {
        const QString device = devices[i];
        SCOPED_TRACE(device.toStdString());
        const QString text = QStringLiteral("192.168.001.%1").arg(200 + i);
        const QString row = lines[tableStart + 1 + i];
        EXPECT_TRUE(row.startsWith(text)) << row.toStdString();
        EXPECT_EQ(std::count_if(finished.begin(), finished.end(), [&](const QString &l) { return l.startsWith(text); }), 1);
        if (device == neverReady) {
            EXPECT_TRUE(row.contains(QStringLiteral("FEHLER")));
            EXPECT_TRUE(row.endsWith(QStringLiteral("Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 1500 ms")
                                     + kSilentMend))
                << row.toStdString();
        } else if (device == losesAck) {
            EXPECT_TRUE(row.contains(QStringLiteral("FEHLER")));
            EXPECT_TRUE(row.endsWith(QStringLiteral(
                "Update fehlgeschlagen: keine Bestätigung für Block 3 von 6 innerhalb 1500 ms") + kSilentMend))
                << row.toStdString();
        } else {
            EXPECT_TRUE(row.contains(QStringLiteral("erfolgreich")));
            EXPECT_TRUE(row.endsWith(QStringLiteral("Update erfolgreich, 6 Blöcke"))) << row.toStdString();
        }
    }

    const QByteArray payload = firmware.mid(12);
    for (const QString &device : devices) {
        SCOPED_TRACE(device.toStdString());
        const bool fails = device == neverReady || device == losesAck;
        if (fails) {
            EXPECT_EQ(deviceState(device).value(QStringLiteral("firmwareUpdates")).toInt(), 0);
            continue;
        }
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "firmware.bin")) == payload; }, 5000));
        EXPECT_EQ(deviceState(device).value(QStringLiteral("firmwareUpdates")).toInt(), 1);
    }
    int starts = 0;
    for (const QJsonObject &o : quvtest::simLog())
        if (o.value(QStringLiteral("direction")).toString() == QStringLiteral("in")
            && o.value(QStringLiteral("keyword")).toString() == QStringLiteral("UPD_START"))
            ++starts;
    EXPECT_EQ(starts, 18);
    // Eight at a time: three rounds' worth, not twenty devices one after the other (each
    // failure alone waits 1500 ms).
    EXPECT_LT(elapsed, 15000);
}

// Six blocks each. .250 acknowledges from .251's address while .251's ready reply is late,
// and .251 loses its last acknowledgement (in parallel); alone, .252 doubles its second
// acknowledgement and loses its last; .253 sends a copy of its second one 50 ms later, all
// others as they should be. (Acknowledgements carry no block number: one that comes from
// another unit while a block of .251's is under way cannot be told from .251's own, so the
// row holds .251 back until .250's first one has come.)
TEST_F(QuvctlE2E, FlashTakesOnlyAUnitsOwnAcknowledgementsOfBlocksSent)
{
    writeFirmware(path("fw.fir"), 6);
    const Outcome pair = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("192.168.1.250"),
                                 QStringLiteral("192.168.1.251"), QStringLiteral("--parallel"), QStringLiteral("2"),
                                 QStringLiteral("--timeout"), QStringLiteral("1500")});
    EXPECT_EQ(pair.code, 1);
    EXPECT_TRUE(lineOf(pair.out, "192.168.001.251").contains(QStringLiteral("Antwort außer der Reihe von 192.168.1.251")))
        << pair.out.toStdString();
    EXPECT_FALSE(lineOf(pair.out, "192.168.001.251").contains(QStringLiteral("Update erfolgreich")));
    EXPECT_TRUE(pair.out.contains(kAdvice)) << pair.out.toStdString();

    // .252's copy leaves the unit right after its original. Mostly it is waiting in the
    // socket when block 3 leaves, and is refused; on a busy machine it may come in only
    // after that send, and then it cannot be told from the acknowledgement of block 3 (the
    // acknowledgements carry no number): block 4 leaves early, every later block follows,
    // and the unit holds all six blocks when the start command comes. So: refused, or an
    // update that the unit really took whole, never a success the unit did not have.
    const struct {
        const char *unit;
        const char *line;
        const char *why;
        bool mayBeWholeWhenLate;
    } alone[] = {
        {"192.168.1.252", "192.168.001.252",
         "Antwort außer der Reihe von 192.168.1.252: Block-Bestätigung, die ankam, bevor Block 3 gesendet war", true},
        {"192.168.1.253", "192.168.001.253",
         "Antwort außer der Reihe von 192.168.1.253: eine Block-Bestätigung mehr, als Blöcke gesendet wurden (6)", false},
    };
    for (const auto &c : alone) {
        SCOPED_TRACE(c.unit);
        const int updatesBefore = deviceState(QLatin1String(c.unit)).value(QStringLiteral("firmwareUpdates")).toInt();
        const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QLatin1String(c.unit), QStringLiteral("--timeout"),
                                  QStringLiteral("1500")});
        EXPECT_FALSE(r.out.contains(kAdvice)) << "one unit at a time needs no advice";
        const int updates = deviceState(QLatin1String(c.unit)).value(QStringLiteral("firmwareUpdates")).toInt();
        if (c.mayBeWholeWhenLate && r.code == 0) {
            EXPECT_TRUE(lineOf(r.out, c.line).contains(QStringLiteral("Update erfolgreich"))) << r.out.toStdString();
            EXPECT_EQ(updates, updatesBefore + 1) << "a success the unit did not take whole";
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(lineOf(r.out, c.line).contains(QString::fromUtf8(c.why))) << r.out.toStdString();
    }
}
