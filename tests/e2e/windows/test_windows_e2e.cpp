// Runs inside the tool namespace of scripts/netns/run.sh: the real windows, built with
// the programs' own settings, against the devices quvsim plays in the device namespace.
#include "quvdirect/ui/ConsoleWindow.h"
#include "common/Error.h"
#include "tests/support/FakeDialogs.h"
#include "terrava/ui/ConfigWindow.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "terrava/ui/MaskedEdit.h"
#include "quvflash/ui/PercentGauge.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"
#include "tests/support/Widgets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSlider>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using quvtest::pumpUntil;

namespace {

// Addresses without leading zeros, as the simulator uses them in its log and state. The windows'
// device lists show three digits per part, so the tests spell those out separately.
const QString kSaal = QStringLiteral("192.168.50.209");
const QString kBuehne = QStringLiteral("192.168.1.250");

using quvtest::readFile;
const auto stateFile = quvtest::simStateFile;

// The log lines quvsim wrote for datagrams that reached a device on a port.
QList<QJsonObject> received(const QString &device, int port)
{
    // Reads the log anew on each call, so it can be polled. The sizes compared below count all
    // matching datagrams in the log, also those from before the test.
    QList<QJsonObject> out;
    for (const QJsonObject &o : quvtest::simLog()) {
        if (o.value(QStringLiteral("device")).toString() == device && o.value(QStringLiteral("port")).toInt() == port
            && o.value(QStringLiteral("direction")).toString() == QStringLiteral("in"))
            out << o;
    }
    return out;
}

// Shared by the tests of all three programs; the aliases only give each its own suite name. The
// fake dialogs take file names from openNames and saveNames and record message boxes in boxes. As
// a member they outlive the window a test creates in its body.
class E2E : public ::testing::Test {
protected:
    quvtest::FakeDialogs dialogs;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("QUVSIM_STATE_DIR").isEmpty()) << "run through scripts/netns/run.sh";
    }

    // Selects the line of a device by its address text.
    static bool selectDevice(QListWidget *list, const QString &threeDigitAddress)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().startsWith(threeDigitAddress)) {
                list->setCurrentRow(i);
                return true;
            }
        }
        return false;
    }
};

using TerravaE2E = E2E;
using QuvflashE2E = E2E;
using QuvdirectE2E = E2E;

} // namespace

// Takes one configuration from the window to the device, back into the window, out to disk and in
// again, and compares the bytes at each station. Fields are changed before each way back, so that
// old contents cannot pass for new ones.
TEST_F(TerravaE2E, SearchUploadDownloadAndFilesAgainstSimulatedDevices)
{
    terrava::ConfigWindow form(dialogs);
    quvtest::child<QPushButton>(form, "searchButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QListWidget>(form, "deviceList")->count() == 3; }, 5000)) << quvtest::child<QListWidget>(form, "deviceList")->count();
    ASSERT_TRUE(selectDevice(quvtest::child<QListWidget>(form, "deviceList"), QStringLiteral("192.168.050.209")));
    EXPECT_TRUE(quvtest::child<QListWidget>(form, "deviceList")->currentItem()->text().startsWith(QStringLiteral("192.168.050.209Saal")));

    // Upload: the device ends up holding exactly the window's image.
    auto *ip = form.findChild<terrava::MaskedEdit *>(QStringLiteral("IP_Address"));
    // The same address as the selected device, so the upload does not change it and no question
    // comes up; modalRuns confirms that below.
    ip->setFieldText(QStringLiteral("192.168.050.209"));
    quvtest::child<QLineEdit>(form, "DeviceName")->setText(QStringLiteral("Saal Nord"));
    form.findChild<terrava::MaskedEdit *>(QStringLiteral("Ch2Sw3"))->setFieldText(QStringLiteral("3.4.56"));
    quvtest::child<QPushButton>(form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 0);
    // The expectation comes from the window itself, so the test needs no knowledge of the image's
    // layout.
    const QByteArray uploaded = form.currentImage().toByteArray();
    ASSERT_TRUE(pumpUntil([&] { return readFile(stateFile(kSaal, "config.bin")) == uploaded; }, 5000));

    // Download into a window showing something else.
    quvtest::child<QLineEdit>(form, "DeviceName")->setText(QStringLiteral("anders"));
    form.findChild<terrava::MaskedEdit *>(QStringLiteral("Ch2Sw3"))->setFieldText(QString());
    quvtest::child<QPushButton>(form, "downloadButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QLineEdit>(form, "DeviceName")->text() == QStringLiteral("Saal Nord"); }, 5000));
    // Entered as "3.4.56" and shown padded after the trip through the image, which holds the
    // numbers and not the text typed.
    EXPECT_EQ(form.findChild<terrava::MaskedEdit *>(QStringLiteral("Ch2Sw3"))->fieldText(), QStringLiteral("03.4.056"));
    EXPECT_EQ(form.currentImage().toByteArray(), uploaded);

    // Save and open round-trip the downloaded configuration.
    QTemporaryDir dir;
    // Given without an ending; saving has to add ".quv", as the next read shows.
    dialogs.saveNames = {dir.filePath(QStringLiteral("saal"))};
    quvtest::child<QAction>(form, "saveAction")->trigger();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("saal.quv"))), uploaded);
    quvtest::child<QLineEdit>(form, "DeviceName")->setText(QStringLiteral("weg"));
    dialogs.openNames = {dir.filePath(QStringLiteral("saal.quv"))};
    quvtest::child<QAction>(form, "openAction")->trigger();
    EXPECT_EQ(quvtest::child<QLineEdit>(form, "DeviceName")->text(), QStringLiteral("Saal Nord"));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    // A second configuration program on the same computer finds the port taken.
    try {
        // The first window is still alive and holds port 5044, so the constructor has to throw.
        // Reaching FAIL() means that the second one could bind as well.
        terrava::ConfigWindow second(dialogs);
        FAIL() << "a second program bound port 5044";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
    }
}

// Builds a firmware file by hand, sends it through the updater window and compares what the device
// stored with the payload.
TEST_F(QuvflashE2E, FindsDevicesAtStartAndCarries255BlocksByteExact)
{
    // 255 blocks: 261,120 payload bytes behind the 12-byte header.
    QByteArray file("\x04\x17\x00\x00\x04\x03\x02\x01\x2A\x00\x00\x00", 12);
    QByteArray payload(255 * 1024, '\0');
    // 131 is odd, so i * 131 runs through all 256 byte values and then repeats; alone it would
    // make all blocks alike. Adding the block number shifts each one: block 0 starts with 0, block
    // 1 with 1. Swapped, lost or repeated blocks therefore show up.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 131 + i / 1024) & 0xFF);
    file += payload;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v3.fir"));
    {
        // The inner scope closes the file, and so flushes it, before the window reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(file), file.size());
    }

    quvflash::UpdaterWindow form(dialogs);
    // No search button is clicked here: the window has to search by itself when it starts.
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QListWidget>(form, "deviceList")->count() == 3; }, 5000)) << quvtest::child<QListWidget>(form, "deviceList")->count();
    // Has to be set before the click, which asks the dialogs for the name.
    dialogs.openNames = {path};
    quvtest::child<QPushButton>(form, "fileButton")->click();
    ASSERT_TRUE(selectDevice(quvtest::child<QListWidget>(form, "deviceList"), QStringLiteral("192.168.001.250")));
    ASSERT_TRUE(quvtest::child<QPushButton>(form, "updateButton")->isEnabled());
    quvtest::child<QPushButton>(form, "updateButton")->click();
    // Waits for any message box, so a failure also ends the wait; the text below decides which it
    // was.
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.boxes.empty(); }, 30000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Update erfolgreich"));
    // The gauge counts blocks and not percent: 255 of 255.
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(form, "progressGauge")->value(), 255);
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(form, "progressGauge")->maximum(), 255);
    ASSERT_TRUE(pumpUntil([&] { return readFile(stateFile(kBuehne, "firmware.bin")) == payload; }, 5000));
}

// Sends one command to the default target, switches the target with the open button and sends two
// more, then checks in the simulator's log which device got what.
TEST_F(QuvdirectE2E, SendsToTheFactoryAddressUntilOpenRetargets)
{
    quvdirect::ConsoleWindow form(dialogs);
    quvtest::child<QPushButton>(form, "ch1SwitchOn")->click();
    // Needs a log without earlier direct commands to this device, since the size is compared
    // exactly.
    ASSERT_TRUE(pumpUntil([&] { return received(kSaal, 5047).size() == 1; }, 3000));
    EXPECT_EQ(received(kSaal, 5047).constFirst().value(QStringLiteral("keyword")).toString(), QStringLiteral("CH1:SwitchCh:On"));
    // 4 characters for "CH1:", 9 for "SwitchCh:" and 2 for "On" make 15, so the datagram carries
    // the bare text without a terminator.
    EXPECT_EQ(received(kSaal, 5047).constFirst().value(QStringLiteral("length")).toInt(), 15);
    EXPECT_TRUE(received(kBuehne, 5047).isEmpty());

    quvtest::child<QPushButton>(form, "openButton")->click(); // with the field's "192.168.001.250"
    quvtest::child<QPushButton>(form, "ch1SwitchOn")->click();
    // Moving the slider is itself the command, with no button to confirm it. QSlider signals only
    // a changed value, so it must not already stand at 7.
    quvtest::child<QSlider>(form, "levelSlider3")->setValue(7);
    ASSERT_TRUE(pumpUntil([&] { return received(kBuehne, 5047).size() == 2; }, 3000));
    const auto atBuehne = received(kBuehne, 5047);
    EXPECT_EQ(atBuehne[0].value(QStringLiteral("keyword")).toString(), QStringLiteral("CH1:SwitchCh:On"));
    EXPECT_EQ(atBuehne[1].value(QStringLiteral("keyword")).toString(), QStringLiteral("CH3:SetLevel:7"));
    EXPECT_EQ(atBuehne[1].value(QStringLiteral("length")).toInt(), 14);
    // Still the one command from before: opening moves the target and does not add a second one.
    EXPECT_EQ(received(kSaal, 5047).size(), 1);
    // The counter runs on across the change of target: one command to the first device and two to
    // the second.
    EXPECT_EQ(quvtest::child<QLabel>(form, "commandCount")->text(), QStringLiteral("3"));
    EXPECT_TRUE(dialogs.boxes.empty());
}
