// A site's backup as a class: one result per unit as it is known, the file and manifest
// entry of each unit saved, the units refused or silent not saved, and a cancel that
// keeps each unit's earlier file and still writes the manifest.
#include "terrava/site/BackupFolder.h"
#include "terrava/site/SiteBackup.h"
#include "tests/support/ScriptedDevice.h"
#include "tests/support/Wine.h"
#include "tests/terrava/core/SampleImage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using site::SiteBackup;

namespace {

constexpr int kInterval = 200;

// Units on 127.0.0.1 to .3, all on one port: the first answers with its configuration,
// the second is silent, the third shares its address with another unit (the search said
// so), so it is not asked.
struct Site {
    std::vector<std::unique_ptr<quvtest::ScriptedDevice>> units;
    std::vector<devicelink::SearchAnswer> answers;
    std::vector<devicelink::DeviceAddress> devices;
    QByteArray saved; // the image the first unit answers with

    Site()
    {
        terrava::ConfigImage image = terravatest::sampleImage();
        saved = image.toByteArray();
        for (int i = 1; i <= 3; ++i) {
            const QHostAddress address(QStringLiteral("127.0.0.%1").arg(i));
            units.push_back(std::make_unique<quvtest::ScriptedDevice>(address, i == 1 ? 0 : units[0]->port()));
            devicelink::SearchAnswer answer;
            answer.address = address;
            answer.sender = address;
            answer.text1 = QStringLiteral("Saal %1").arg(i);
            answer.unitsAtAddress = i == 3 ? 2 : 1;
            answers.push_back(answer);
            devices.push_back(devicelink::DeviceAddress::fromAddress(address));
        }
        const QByteArray reply = terravatest::downloadReply(image);
        units[0]->script = [reply](const QByteArray &d, quvtest::ScriptedDevice &unit) {
            if (d == "QUV_DOWNLOAD_REQ")
                unit.reply(reply);
        };
    }

    devicelink::LinkOptions options() const
    {
        return {devicelink::LinkSettings{0, units[0]->port(), QHostAddress(QHostAddress::LocalHost)}, kInterval};
    }
};

struct Outcome {
    std::vector<SiteBackup::UnitResult> results;
    QStringList warnings;
    qsizetype total = 0;
    qsizetype failed = 0;
};

Outcome runBackup(const QString &folder, const Site &site, const std::vector<devicelink::SearchAnswer> &answers,
                  const std::vector<devicelink::DeviceAddress> &devices, int parallel,
                  const std::function<void(SiteBackup &)> &whileRunning = {})
{
    Outcome o;
    SiteBackup backup(folder, site.options(), parallel);
    QObject::connect(&backup, &SiteBackup::unitDone, [&](const SiteBackup::UnitResult &r) { o.results.push_back(r); });
    QObject::connect(&backup, &SiteBackup::doubledAddress, [&](const QString &w) { o.warnings << w; });
    if (whileRunning)
        whileRunning(backup);
    backup.run(answers, devices);
    o.total = backup.total();
    o.failed = backup.failed();
    return o;
}

} // namespace

TEST(SiteBackup, EachUnitHasOneResultAndOnlyTheSavedOnesAFile)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    for (int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        QTemporaryDir dir;
        Site site;
        const Outcome o = runBackup(dir.path(), site, site.answers, site.devices, parallel);
        ASSERT_EQ(o.results.size(), 3u);
        EXPECT_EQ(o.total, 3);
        EXPECT_EQ(o.failed, 2);
        EXPECT_EQ(o.warnings.size(), 1);
        std::map<std::string, SiteBackup::UnitResult> byAddress;
        for (const auto &r : o.results)
            byAddress[r.address.toString().toStdString()] = r;
        EXPECT_TRUE(byAddress["127.0.0.1"].ok);
        EXPECT_EQ(byAddress["127.0.0.1"].text.toStdString(), "gesichert in 127.0.0.1.quv");
        EXPECT_EQ(byAddress["127.0.0.1"].addressText.toStdString(), "127.000.000.001");
        EXPECT_FALSE(byAddress["127.0.0.2"].ok);
        EXPECT_TRUE(byAddress["127.0.0.2"].text.startsWith(QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 200 ms")))
            << byAddress["127.0.0.2"].text.toStdString();
        EXPECT_EQ(byAddress["127.0.0.3"].text.toStdString(), "mehrere Geräte unter dieser Adresse");
        // The unit at a shared address got nothing.
        EXPECT_TRUE(site.units[2]->received.empty());

        const site::BackupFolder folder(dir.path());
        const std::vector<site::ManifestEntry> entries = folder.readManifest();
        ASSERT_EQ(entries.size(), 3u);
        for (const site::ManifestEntry &e : entries) {
            SCOPED_TRACE(e.address.toString().toStdString());
            EXPECT_EQ(e.ok, e.address == QHostAddress(QStringLiteral("127.0.0.1")));
            EXPECT_EQ(e.text1, QStringLiteral("Saal %1").arg(e.address.toIPv4Address() & 0xFF)); // the answer's identity
            if (e.ok) {
                EXPECT_EQ(folder.readUnitFile(e), site.saved);
            }
        }
    }
}

TEST(SiteBackup, ACancelKeepsTheEarlierFileAndStillWritesTheManifest)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    QTemporaryDir dir;
    Site site;
    runBackup(dir.path(), site, site.answers, site.devices, 1);
    // The next backup is cancelled when the unit gets its request, before it answers.
    site.units[0]->received.clear();
    const auto answer = site.units[0]->script;
    SiteBackup *running = nullptr;
    site.units[0]->script = [&](const QByteArray &d, quvtest::ScriptedDevice &unit) {
        running->cancel();
        answer(d, unit);
    };
    const Outcome o = runBackup(dir.path(), site, {site.answers[0]}, {site.devices[0]}, 1,
                                [&](SiteBackup &backup) { running = &backup; });
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_FALSE(o.results[0].ok);
    EXPECT_TRUE(o.results[0].text.startsWith(QStringLiteral("abgebrochen; die Sicherung vom ")))
        << o.results[0].text.toStdString();
    EXPECT_EQ(o.failed, 1);
    EXPECT_EQ(site.units[0]->received.size(), 1u);

    const site::BackupFolder folder(dir.path());
    const std::vector<site::ManifestEntry> entries = folder.readManifest();
    const auto first = std::find_if(entries.begin(), entries.end(), [](const site::ManifestEntry &e) {
        return e.address == QHostAddress(QStringLiteral("127.0.0.1"));
    });
    ASSERT_NE(first, entries.end());
    EXPECT_TRUE(first->restorable());
    EXPECT_EQ(first->missed.toStdString(), "diesmal nicht erreicht: abgebrochen");
    EXPECT_EQ(folder.readUnitFile(*first), site.saved);
}
