#include "tests/terrava/ui/TerravaFixture.h"
#include "tests/support/Wine.h"
#include "tests/support/Widgets.h"

#include "common/ui/ErrorBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstring>

using quvtest::pumpUntil;

namespace {

// The image a device sends back: distinctive values in every kind of field.
QByteArray deviceImage()
{
    QByteArray image(218, '\0');
    image[0] = 1;                                       // DHCP on
    const uchar ip[] = {10, 1, 2, 3, 255, 0, 0, 0, 10, 1, 2, 254};
    std::memcpy(image.data() + 1, ip, sizeof ip);
    std::memcpy(image.data() + 17, "Foyer", 5);
    image[57] = 3;                                      // channel 1 auto + prio
    image[61] = char(200);                              // volume code 200: shows -145
    image[69] = char(0xE8);                             // level 1000
    image[70] = 0x03;
    image[79] = char(0xFF);                             // 15.15.255
    image[80] = char(0xFF);
    image[81] = 0x03;                                   // Ch1Sw1 = 01.2.003
    image[82] = 0x0A;
    image[217] = 99;
    return image;
}

} // namespace

TEST_F(TerravaWindow, UploadHandshakeIsByteExact)
{
    findAndSelectDevice();
    field("IP_Address")->setFieldText(QStringLiteral("127.000.000.001"));
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 0); // same address: no question
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_PREPAR"));

    reply("QUV_UPLOAD_READY");
    const QByteArray packet = nextDatagram();
    ASSERT_EQ(packet.size(), 235);
    EXPECT_EQ(packet.left(17), QByteArray("QUV_UPLOAD\0\x01\x01\xDA\0\0\0", 17));
    EXPECT_EQ(packet.mid(17), form->currentImage().toByteArray());
    // What went out is what the window shows: the encoder's own image of it.
    EXPECT_EQ(uchar(packet[17 + 1]), 127);
    EXPECT_EQ(packet.mid(17 + 17, 10), QByteArray("4_fold_Quv"));

    reply("QUV_UPLOAD_ACK and whatever follows");
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_START"));

    // Each ready reply sends the packet again, unchanged.
    reply("QUV_UPLOAD_READY");
    EXPECT_EQ(nextDatagram(), packet);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TerravaWindow, IpQuestionDecidesWhetherTheUploadGoesOut)
{
    findAndSelectDevice(); // selected: 127.000.000.001; the field shows 192.168.001.250

    dialogs.modalAnswers = {quv::ModalNo};
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 1);
    EXPECT_EQ(dialogs.lastModalTitle, QStringLiteral("IP-Adresse"));
    EXPECT_TRUE(device.quietFor(100));
    // The packet is prepared all the same; the gate stays as the search left it.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(form->exchange().sendBuffer().data()), 10), QByteArray("QUV_UPLOAD"));

    dialogs.modalAnswers = {quv::ModalClosed}; // closed by its frame
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 2);
    EXPECT_TRUE(device.quietFor(100));

    dialogs.modalAnswers = {quv::ModalYes};
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 3);
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_PREPAR"));

    // Addresses differ but DHCP is ticked: no question.
    quvtest::child<QCheckBox>(*form, "DHCP")->setChecked(true);
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 3);
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_PREPAR"));

    // Blanks instead of leading zeros are a different text: the question comes.
    quvtest::child<QCheckBox>(*form, "DHCP")->setChecked(false);
    field("IP_Address")->setFieldText(QStringLiteral("127.  0.  0.  1"));
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 4);
}

// The window's real question, answered "Nein" by a click while it runs: nothing goes out
// and the reply gate stays as it was (here closed and idle: an upload that opened it
// before asking, or on "Nein", shows).
TEST_F(TerravaWindow, RealIpQuestionAnsweredNoLeavesTheGateAsItWas)
{
    findAndSelectDevice(); // the field shows 192.168.001.250, the device is 127.0.0.1
    devicelink::ReplyGate &gate = form->link().gate();
    gate.close();
    ASSERT_FALSE(gate.awaitingReply());
    ASSERT_FALSE(gate.isRunning());

    dialogs.runModalDialogs = true;
    QString text;
    quvtest::WhileModal answer([&](QWidget &d) {
        text = quvtest::child<QLabel>(d, "question")->text();
        quvtest::child<QPushButton>(d, "noButton")->click();
    });
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_TRUE(answer.acted());
    EXPECT_EQ(dialogs.modalRuns, 1);
    EXPECT_EQ(text, QStringLiteral("IP-Adresse verändern?"));
    EXPECT_FALSE(gate.awaitingReply());
    EXPECT_FALSE(gate.isRunning());
    EXPECT_TRUE(device.quietFor(100));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// DHCP hides the address fields but they are still encoded: a gateway that does not
// convert stops the upload with the conversion error, before the question, and nothing
// is sent.
TEST_F(TerravaWindow, HiddenGatewayIsStillEncoded)
{
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    findAndSelectDevice();
    const terrava::ConfigImage before = form->currentImage();
    quvtest::child<QCheckBox>(*form, "DHCP")->setChecked(true);
    ASSERT_TRUE(field("Gateway")->isHidden());
    field("Gateway")->setFieldText(QStringLiteral("192.168.1 1.001"));
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("ZELM QUV4"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'1 1' ist kein gültiger Integerwert."));
    EXPECT_EQ(dialogs.modalRuns, 0);
    EXPECT_TRUE(form->currentImage() == before);
    EXPECT_TRUE(device.quietFor(100));
}

TEST_F(TerravaWindow, FailedEncodingSendsNothingAndKeepsImageAndBuffer)
{
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    findAndSelectDevice();
    field("IP_Address")->setFieldText(QStringLiteral("127.000.000.001"));
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    nextDatagram();
    const terrava::ConfigImage before = form->currentImage();
    const auto bufferBefore = form->exchange().sendBuffer();

    field("Ch3Lev")->setFieldText(QString());
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("changed"));
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("ZELM QUV4"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'' ist kein gültiger Integerwert."));
    EXPECT_TRUE(form->currentImage() == before);
    EXPECT_TRUE(form->exchange().sendBuffer() == bufferBefore);
    EXPECT_TRUE(device.quietFor(100));
}

// A group-address field filled in but holding no complete address in range stops the
// upload and the save with the field's text, as a bad number does; nothing goes out.
TEST_F(TerravaWindow, IncompleteOrOutOfRangeGroupAddressStopsUploadAndSave)
{
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    form->show();
    findAndSelectDevice();
    field("IP_Address")->setFieldText(QStringLiteral("127.000.000.001"));
    const struct {
        const char *what;
        const char *field;
        const char *typed;   // keys typed into the emptied field, then Tab
        const char *put;     // or a text the field is given
        const char *text;    // the field's text the error names
    } cases[] = {
        {"main group above 15", "Ch1Sw1", "16.0.1", nullptr, "16.0.  1"},
        {"middle group above 7", "Ch2Dim3", "1.8.3", nullptr, " 1.8.  3"},
        {"sub group above 255", "Ch4Byt", "1.2.256", nullptr, " 1.2.256"},
        {"a blank after a digit", "Ch3Val5", nullptr, "1 .2.003", "1 .2.003"},
        {"a group left empty", "Ch1Bit", nullptr, " 1. .  3", " 1. .  3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        terrava::MaskedEdit *group = field(c.field);
        ASSERT_NE(group, nullptr);
        if (c.typed) {
            QTest::keyClick(group, Qt::Key_Home);
            QTest::keyClicks(group, QString::fromLatin1(c.typed));
            QTest::keyClick(group, Qt::Key_Tab);
        } else {
            group->setFieldText(QString::fromLatin1(c.put));
        }
        ASSERT_EQ(group->fieldText(), QString::fromLatin1(c.text));
        const QString expected = QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(QString::fromLatin1(c.text));
        const terrava::ConfigImage before = form->currentImage();

        dialogs.boxes.clear();
        quvtest::child<QPushButton>(*form, "uploadButton")->click();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, expected);
        EXPECT_EQ(dialogs.modalRuns, 0);
        EXPECT_TRUE(device.quietFor(100));

        // Saving stops before the file dialog.
        quvtest::child<QAction>(*form, "saveAction")->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.boxes[1].text, expected);
        EXPECT_TRUE(dialogs.fileSpecs.empty());
        EXPECT_TRUE(form->currentImage() == before);

        group->setFieldText(QString());  // empty again: no address, and the next row's turn
    }
    // All empty again, the upload goes out.
    quvtest::child<QPushButton>(*form, "uploadButton")->click();
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_PREPAR"));
}

// After the conversion error the cursor is in the field that failed, the first in the
// order the window converts its fields (the one the message names). An octet above 255 and
// a KNX area or line above 15 are conversion errors: cut to their bits they would be
// another valid address.
TEST_F(TerravaWindow, TheCursorGoesToTheFieldThatFailed)
{
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    findAndSelectDevice();
    field("IP_Address")->setFieldText(QStringLiteral("127.000.000.001"));
    QPushButton *upload = quvtest::child<QPushButton>(*form, "uploadButton");
    const struct {
        const char *field;
        const char *text;
        const char *message;
        int cursor;  // on the group that failed
    } cases[] = {
        {"Gateway", "192.168.001.350", "'350' ist kein gültiger Integerwert.", 12},
        {"IP_Address", "256.000.000.001", "'256' ist kein gültiger Integerwert.", 0},
        {"KNXAddr", "16.15.255", "'16' ist kein gültiger Integerwert.", 0},
        {"KNXAddr", "15.16.255", "'16' ist kein gültiger Integerwert.", 3},
        {"Ch2Lev", "", "'' ist kein gültiger Integerwert.", 0},
        {"Ch3Sw2", "16.0.001", "'16.0.001' ist kein gültiger Integerwert.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        terrava::MaskedEdit *bad = field(c.field);
        const QString good = bad->fieldText();
        bad->setFieldText(QString::fromLatin1(c.text));
        // Upload pressed with the mouse, as the user does; then Save from the menu.
        dialogs.boxes.clear();
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, upload->mapTo(form.get(), upload->rect().center()));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), bad);
        EXPECT_EQ(bad->cursorPosition(), c.cursor);
        upload->setFocus(Qt::OtherFocusReason);
        quvtest::child<QAction>(*form, "saveAction")->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.boxes[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), bad);
        EXPECT_TRUE(device.quietFor(50));
        bad->setFieldText(good);
    }

    // Two fields fail: the cursor goes to the first, which the message names.
    field("Ch4Vol")->setFieldText(QStringLiteral("2 0"));
    field("Subnet")->setFieldText(QStringLiteral("255.255.256.000"));
    dialogs.boxes.clear();
    upload->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'256' ist kein gültiger Integerwert."));
    EXPECT_EQ(QApplication::focusWidget(), field("Subnet"));
}

// Typed as installers write them ("1.2.3", "1/2/3") or pasted, addresses go out whole.
TEST_F(TerravaWindow, AddressesTypedOrPastedAsWrittenUploadAsMeant)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    findAndSelectDevice();
    auto typeInto = [&](const char *name, const char *keys) {
        terrava::MaskedEdit *f = field(name);
        f->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return f->hasFocus(); }));
        f->selectAll();  // typed over whatever the field held
        QTest::keyClicks(f, QString::fromLatin1(keys));
    };
    typeInto("Ch1Sw1", "1.2.3");
    typeInto("Ch4Byt", "1/2/3");
    typeInto("KNXAddr", "1.1.12");
    QApplication::clipboard()->setText(QStringLiteral("10.1.2.3"));
    field("IP_Address")->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return field("IP_Address")->hasFocus(); }));
    QTest::keyClick(field("IP_Address"), Qt::Key_V, Qt::ControlModifier);

    // Pressed with the mouse, as the user does: the click leaves the field.
    dialogs.modalAnswers = {quv::ModalYes};  // the window's address differs from the device's
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                      quvtest::child<QPushButton>(*form, "uploadButton")->mapTo(form.get(), quvtest::child<QPushButton>(*form, "uploadButton")->rect().center()));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.modalRuns, 1);
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_PREPAR"));
    reply("QUV_UPLOAD_READY");
    const QByteArray image = nextDatagram().mid(17);
    ASSERT_EQ(image.size(), 218);
    const auto word = [&](int offset) { return int(uchar(image[offset])) | (int(uchar(image[offset + 1])) << 8); };
    const int ch4Byt = terrava::groupSlot(terrava::GroupKind::Byte, 4);
    EXPECT_EQ(word(terrava::ConfigImage::groupOffset(0)), 0x0A03);
    EXPECT_EQ(word(terrava::ConfigImage::groupOffset(ch4Byt)), 0x0A03);
    EXPECT_EQ(word(79), 0x110C);
    EXPECT_EQ(image.mid(1, 4), QByteArray("\x0A\x01\x02\x03", 4));
    EXPECT_EQ(field("IP_Address")->fieldText(), QStringLiteral(" 10.  1.  2.  3"));
}

TEST_F(TerravaWindow, DownloadReplyFillsTheWindowFromOffset16)
{
    findAndSelectDevice();
    quvtest::child<QPushButton>(*form, "downloadButton")->click();
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_DOWNLOAD_REQ"));

    const QByteArray image = deviceImage();
    reply(QByteArray("QUV_DOWNLOAD_ACK") + image + QByteArray("trailing bytes are not read"));
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QLineEdit>(*form, "DeviceName")->text() == QStringLiteral("Foyer"); }));
    EXPECT_EQ(form->currentImage().toByteArray(), image);
    EXPECT_TRUE(quvtest::child<QCheckBox>(*form, "DHCP")->isChecked());
    EXPECT_TRUE(quvtest::child<terrava::MaskedEdit>(*form, "IP_Address")->isHidden());
    EXPECT_EQ(field("IP_Address")->fieldText(), QStringLiteral("010.001.002.003"));
    EXPECT_TRUE(quvtest::child<QCheckBox>(*form, "Ch1Auto")->isChecked());
    EXPECT_TRUE(quvtest::child<QCheckBox>(*form, "Ch1Prio")->isChecked());
    EXPECT_EQ(field("Ch1Vol")->fieldText(), QStringLiteral("-145"));
    EXPECT_EQ(field("Ch1Lev")->fieldText(), QStringLiteral("1000"));
    EXPECT_EQ(field("KNXAddr")->fieldText(), QStringLiteral("15.15.255"));
    EXPECT_EQ(field("Ch1Sw1")->fieldText(), QStringLiteral("01.2.003"));
    EXPECT_EQ(field("Release")->fieldText(), QStringLiteral("99"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TerravaWindow, TruncatedDownloadReplyReadsMissingBytesAsZero)
{
    findAndSelectDevice();
    quvtest::child<QPushButton>(*form, "downloadButton")->click();
    nextDatagram();
    reply(QByteArray("QUV_DOWNLOAD_ACK") + deviceImage().left(20)); // name cut after "Foy"
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QLineEdit>(*form, "DeviceName")->text() == QStringLiteral("Foy"); }));
    EXPECT_FALSE(quvtest::child<QCheckBox>(*form, "Ch1Auto")->isChecked());
    EXPECT_EQ(field("Ch1Vol")->fieldText(), QStringLiteral("255"));
    EXPECT_EQ(field("Ch1Lev")->fieldText(), QStringLiteral("0"));
    EXPECT_EQ(field("KNXAddr")->fieldText(), QStringLiteral("00.00.000"));
    EXPECT_EQ(field("Ch1Sw1")->fieldText(), QStringLiteral("  . .   "));
}

TEST_F(TerravaWindow, RepliesFromAnotherAddressOrAfterTheGateClosedChangeNothing)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    findAndSelectDevice();
    quvtest::FakePeer stranger(QHostAddress(QStringLiteral("127.0.0.2")));
    quvtest::child<QPushButton>(*form, "downloadButton")->click();
    nextDatagram();
    const QByteArray image = deviceImage();
    stranger.sendTo(QByteArray("QUV_DOWNLOAD_ACK") + image, form->link().endpoint().localPort());
    stranger.sendTo("QUV_UPLOAD_READY", form->link().endpoint().localPort());
    stranger.sendTo("QUV_UPLOAD_ACK", form->link().endpoint().localPort());
    EXPECT_TRUE(device.quietFor(200));
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
    EXPECT_TRUE(form->currentImage() == terrava::ConfigImage());

    // After the gate has closed the selected device is not heard either.
    form->link().gate().setInterval(150);
    form->link().gate().restart();
    ASSERT_TRUE(pumpUntil([&] { return !form->link().gate().awaitingReply(); }, 2000));
    reply(QByteArray("QUV_DOWNLOAD_ACK") + image);
    reply("QUV_UPLOAD_READY");
    EXPECT_TRUE(device.quietFor(200));
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
}

TEST_F(TerravaWindow, RepliesGoToTheLineSelectedAtThatMoment)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    // Two devices on loopback addresses; the second is selected mid-exchange.
    quvtest::FakePeer second(QHostAddress(QStringLiteral("127.0.0.2")), device.port());
    quvtest::child<QPushButton>(*form, "searchButton")->click();
    nextDatagram();
    reply(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 1, "A", "1"));
    reply(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 2, "B", "1"));
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == 2; }));
    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(0);
    reply("QUV_UPLOAD_ACK");
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_START")); // an ack is acted on without a packet before

    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(1);
    reply("QUV_UPLOAD_ACK"); // now from a line that is not selected: ignored
    EXPECT_TRUE(device.quietFor(150));
    second.sendTo("QUV_UPLOAD_ACK", form->link().endpoint().localPort());
    quvtest::Received r;
    ASSERT_TRUE(second.waitFor(r));
    EXPECT_EQ(r.data, QByteArray("QUV_START"));

    // A new search empties the list: a reply then finds no selected line.
    quvtest::child<QPushButton>(*form, "searchButton")->click();
    nextDatagram();
    reply("QUV_UPLOAD_ACK");
    EXPECT_TRUE(device.quietFor(150));
}

// A Download or an Upload that got no answer at all is told about once the wait is over:
// which request went unanswered and what to check. One that was answered, even if only in
// part, says nothing of the kind.
TEST_F(TerravaWindow, AnExchangeWithoutAnyAnswerIsToldAbout)
{
    const QString mend = QStringLiteral("Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob eine "
                                        "Firewall das Programm blockiert, dann erneut versuchen.");
    const struct {
        const char *what;
        const char *button;
        QByteArray answer; // the device's reply to the first request; empty: none
        QString message;   // empty: no box
    } cases[] = {
        {"silent download", "downloadButton", {},
         QStringLiteral("Keine Antwort von 127.0.0.1.\nKeine Antwort auf die Download-Anfrage innerhalb 150 ms.\n") + mend},
        {"silent upload", "uploadButton", {},
         QStringLiteral("Keine Antwort von 127.0.0.1.\nKeine Antwort auf die Upload-Anfrage innerhalb 150 ms.\n") + mend},
        {"answered download", "downloadButton", QByteArray("QUV_DOWNLOAD_ACK") + deviceImage(), {}},
        {"upload answered, then silent", "uploadButton", QByteArray("QUV_UPLOAD_READY"), {}},
    };
    findAndSelectDevice();
    form->link().gate().setInterval(150);
    ASSERT_TRUE(pumpUntil([&] { return !form->link().gate().isRunning(); }, 4000));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        field("IP_Address")->setFieldText(QStringLiteral("127.000.000.001")); // no IP question
        quvtest::child<QPushButton>(*form, c.button)->click();
        nextDatagram();
        if (!c.answer.isEmpty())
            reply(c.answer);
        if (c.answer == "QUV_UPLOAD_READY")
            EXPECT_EQ(nextDatagram().size(), 235); // the packet, never acknowledged
        ASSERT_TRUE(pumpUntil([&] { return !form->link().gate().isRunning(); }, 4000));
        quvtest::pumpFor(50);
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}
