// End-to-end stories of quvctl get, export, import and put with --verify against simulated devices, and a silent step named.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

TEST_F(QuvctlE2E, GetExportEditImportPutVerify)
{
    const QString device = QStringLiteral("192.168.1.250");
    Outcome r = quvctl({QStringLiteral("get"), device, QStringLiteral("-o"), path("a.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(path("a.quv")), readFile(statePath(device, "config.bin")));

    r = quvctl({QStringLiteral("export"), path("a.quv"), QStringLiteral("-o"), path("a.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("a.json"))).object();
    ASSERT_EQ(json.value(QStringLiteral("IP_Address")).toString(), QStringLiteral("192.168.001.250"));

    // Unchanged, the round trip gives the device's bytes back.
    r = quvctl({QStringLiteral("import"), path("a.json"), QStringLiteral("-o"), path("same.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(path("same.quv")), readFile(path("a.quv")));

    json.insert(QStringLiteral("DeviceName"), QStringLiteral("Saal Nord"));
    json.insert(QStringLiteral("Ch2Lev"), QStringLiteral("99"));
    json.insert(QStringLiteral("Ch1Sw1"), QStringLiteral("1.2.3"));
    json.insert(QStringLiteral("Ch4Prio"), true);
    QFile edited(path("b.json"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QJsonDocument(json).toJson());
    edited.close();
    r = quvctl({QStringLiteral("import"), path("b.json"), QStringLiteral("-o"), path("b.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.001.250"), path("b.quv"), QStringLiteral("--verify")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Prüfung bestanden"))) << r.out.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "config.bin")) == readFile(path("b.quv")); }, 5000));

    r = quvctl({QStringLiteral("show"), path("b.quv")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("Schalten 1        01.2.003   __._.___"))) << r.out.toStdString();
    r = quvctl({QStringLiteral("search"), QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.001.250\tSaal Nord\t"))) << r.out.toStdString();
}

TEST_F(QuvctlE2E, EachSilentStepIsNamed)
{
    Outcome r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.250"), QStringLiteral("-o"), path("a.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // quvsim drops this device's upload acknowledgement.
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.251"), path("a.quv"), QStringLiteral("--change-ip"),
                QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("192.168.001.251: keine Bestätigung der gesendeten Konfiguration innerhalb 500 ms")))
        << r.err.toStdString();

    // No device there at all.
    r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.99"), QStringLiteral("-o"), path("none.quv"),
                QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("192.168.001.099: keine Antwort auf die Download-Anfrage innerhalb 500 ms; "
                                              "Auch auf die Suche hat unter 192.168.1.99 kein Gerät geantwortet. "
                                              "Abhilfe: die Adresse prüfen")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("none.quv")));

    // This one sends only the first 100 bytes of its download reply.
    r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.252"), QStringLiteral("-o"), path("short.quv")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nur 100 Bytes"))) << r.err.toStdString();
    EXPECT_EQ(readFile(path("short.quv")).size(), 218);
}

// .254 cuts its download reply to 233 bytes, one short: the check fails.
TEST_F(QuvctlE2E, VerifyRefusesAReadBackOneByteShort)
{
    const Outcome got = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.254"), QStringLiteral("-o"),
                                path("unit.quv"), QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(got.code, 0) << got.out.toStdString() << got.err.toStdString();
    const Outcome r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.254"), path("unit.quv"),
                              QStringLiteral("--verify"), QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_NE(r.code, 0) << r.out.toStdString();
    const QString said = r.out + r.err;
    EXPECT_TRUE(said.contains(QStringLiteral("unvollständige Antwort, 233 Bytes"))) << said.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Prüfung bestanden")));
}
