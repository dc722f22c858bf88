#include "tests/terrava/ui/TerravaFixture.h"
#include "tests/support/Widgets.h"
#include "tests/support/Wine.h"

#include "terrava/ui/InfoDialog.h"
#include "terrava/core/ConfigFields.h"
#include "devicelink/Endpoint.h"
#include "common/Error.h"
#include "terrava/ui/Glyphs.h"
#include "terrava/ui/IpChangeQuestion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <functional>

using quvtest::pumpUntil;
using quvtest::searchResponse;

TEST_F(TerravaWindow, StartsWithTheDocumentedControlsAndTexts)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quv4 - Konfig"));
    EXPECT_EQ(form->centralWidget()->size(), QSize(754, 646));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed frame

    struct FieldText { const char *name; const char *text; };
    const FieldText fields[] = {
        {"Ch1Vol", "20"}, {"Ch4Vol", "20"}, {"Ch3Lev", "20"}, {"ChMLev", "20"}, {"Release", "20"},
        {"IP_Address", "192.168.001.250"}, {"Subnet", "255.255.255.000"}, {"Gateway", "192.168.001.001"},
        {"KNXAddr", "15.15.255"}, {"Ch1Sw1", "  . .   "}, {"Ch4Byt", "  . .   "}, {"Ch2Dim3", "  . .   "},
        {"Ch3Val5", "  . .   "}, {"Ch1Bit", "  . .   "},
    };
    for (const FieldText &f : fields) {
        terrava::MaskedEdit *edit = field(f.name);
        ASSERT_NE(edit, nullptr) << f.name;
        EXPECT_EQ(edit->fieldText(), QString::fromLatin1(f.text)) << f.name;
    }
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
    EXPECT_EQ(form->findChildren<terrava::MaskedEdit *>().size(), 68 + 4 + 5 + 1 + 3 + 1);

    // Positions of a few controls in the client area.
    EXPECT_EQ(field("Ch1Sw1")->pos(), QPoint(96, 200));
    EXPECT_EQ(field("Ch4Sw5")->pos(), QPoint(360, 296));
    EXPECT_EQ(field("Ch2Dim1")->pos(), QPoint(184, 328));
    EXPECT_EQ(field("Ch3Val2")->pos(), QPoint(272, 480));
    EXPECT_EQ(field("Ch4Byt")->pos(), QPoint(360, 616));
    EXPECT_EQ(field("ChMLev")->pos(), QPoint(448, 160));
    EXPECT_EQ(field("IP_Address")->pos(), QPoint(584, 136));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "searchButton")->geometry(), QRect(440, 328, 313, 25));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->geometry(), QRect(440, 360, 313, 97));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "uploadButton")->geometry(), QRect(440, 464, 129, 73));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "downloadButton")->geometry(), QRect(624, 464, 129, 73));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "searchButton")->text(), QStringLiteral("Suchen"));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "uploadButton")->text(), QStringLiteral("Upload"));
    EXPECT_EQ(quvtest::child<QPushButton>(*form, "downloadButton")->text(), QStringLiteral("Download"));

    for (const char *box : {"Ch1Auto", "Ch4Auto", "Ch1Prio", "Ch4Prio", "DHCP"}) {
        auto *check = form->findChild<QCheckBox *>(QString::fromLatin1(box));
        ASSERT_NE(check, nullptr) << box;
        EXPECT_FALSE(check->isChecked()) << box;
    }
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "downloadButton")->isEnabled());
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 0);
    EXPECT_FALSE(form->link().gate().awaitingReply());
    EXPECT_FALSE(form->link().gate().isRunning());
    EXPECT_EQ(form->link().gate().interval(), 2000);
    EXPECT_TRUE(form->currentImage() == terrava::ConfigImage());
    for (const char *action : {"openAction", "saveAction", "quitAction", "infoAction"})
        EXPECT_NE(form->findChild<QAction *>(QString::fromLatin1(action)), nullptr) << action;
    EXPECT_TRUE(device.quietFor(50)); // no search at start
}

// The buttons' pictures: Download's arrow is Upload's turned over, the arrow is solid
// at its head and shaft and clear beside the shaft, and the IP question's tick and cross
// are pictures of their own.
TEST_F(TerravaWindow, ButtonGlyphsShowWhichWayTheConfigurationGoes)
{
    const QImage up = quvtest::child<QPushButton>(*form, "uploadButton")->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage down = quvtest::child<QPushButton>(*form, "downloadButton")->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(up.size(), QSize(32, 32));
    // Turned over, up to the smoothing of the edges.
    const QImage turned = up.mirrored(false, true);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += (qAlpha(turned.pixel(x, y)) >= 128) != (qAlpha(down.pixel(x, y)) >= 128);
    EXPECT_LE(differing, 4);
    EXPECT_NE(up, down);
    EXPECT_GT(qAlpha(up.pixel(16, 6)), 200);   // head
    EXPECT_GT(qAlpha(up.pixel(16, 26)), 200);  // shaft
    EXPECT_EQ(qAlpha(up.pixel(3, 26)), 0);     // beside the shaft
    EXPECT_EQ(qAlpha(up.pixel(3, 3)), 0);      // beside the head

    terrava::IpChangeQuestion question;
    const QImage yes = quvtest::child<QPushButton>(question, "yesButton")->icon().pixmap(16, 16).toImage();
    const QImage no = quvtest::child<QPushButton>(question, "noButton")->icon().pixmap(16, 16).toImage();
    EXPECT_FALSE(yes.isNull());
    EXPECT_NE(yes, no);
    EXPECT_NE(yes, up.scaled(16, 16));
}

// The row captions stand left of the first column whatever the desktop's font, with
// their whole text: "Priorität-Master" is the widest.
TEST_F(TerravaWindow, RowCaptionsEndBeforeTheFirstColumn)
{
    if (quvtest::underWine())
        GTEST_SKIP() << "Wine: the offscreen platform finds none of Windows' fonts there and measures every glyph as "
                        "a wide box; the captions under Wine's Windows platform are checked on the screenshot";
    QStringList captions;
    for (const QLabel *label : form->centralWidget()->findChildren<QLabel *>()) {
        if (label->x() != 16)
            continue;
        captions << label->text();
        EXPECT_LT(label->geometry().right(), 96) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1)
            << label->text().toStdString();
    }
    EXPECT_TRUE(captions.contains(QStringLiteral("Priorität-Master")));
    EXPECT_EQ(captions.size(), 9);
}

TEST_F(TerravaWindow, SearchListsAnswersInArrivalOrderWithTheStatedAddress)
{
    quvtest::child<QListWidget>(*form, "deviceList")->addItem(QStringLiteral("old line"));
    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(0);
    ASSERT_TRUE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());

    quvtest::child<QPushButton>(*form, "searchButton")->click();
    // At once, before any answer: list empty, both buttons off, gate open.
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 0);
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "downloadButton")->isEnabled());
    EXPECT_TRUE(form->link().gate().awaitingReply());
    EXPECT_EQ(nextDatagram(), QByteArray("QUV_SEARCH_REQUEST"));

    // The line holds the address the device states, not the sender's (127.0.0.1).
    reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V2.1"));
    reply(searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 7, "", "V1"));
    reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V2.1"));
    reply(QByteArray("QUV_SEARCH_RESPONSE").left(18)); // too short a keyword: not listed
    reply(searchResponse("UPD_SEARCH_RESPONSE", 1, 2, 3, 4, "x", "y")); // the updater's
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == 3; }));
    quvtest::pumpFor(50);
    ASSERT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 3);
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(0)->text(), QStringLiteral("192.168.001.250Saal V2.1"));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(1)->text(), QStringLiteral("010.000.000.007 V1"));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(2)->text(), QStringLiteral("192.168.001.250Saal V2.1"));
    EXPECT_TRUE(quvtest::child<QListWidget>(*form, "deviceList")->selectedItems().isEmpty()); // answers never select
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());

    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(1);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "downloadButton")->isEnabled());
    quvtest::child<QListWidget>(*form, "deviceList")->clearSelection();
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "downloadButton")->isEnabled());
}

TEST_F(TerravaWindow, GateClosesAfterQuietIntervalAndLaterAnswersAreNotListed)
{
    form->link().gate().setInterval(200);
    quvtest::child<QPushButton>(*form, "searchButton")->click();
    nextDatagram();
    reply(searchResponse("QUV_SEARCH_RESPONSE", 1, 1, 1, 1, "a", "b"));
    ASSERT_TRUE(pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !form->link().gate().awaitingReply(); }, 2000));
    EXPECT_FALSE(form->link().gate().isRunning());

    reply(searchResponse("QUV_SEARCH_RESPONSE", 2, 2, 2, 2, "late", "answer"));
    ASSERT_TRUE(pumpUntil([&] { return form->link().gate().isRunning(); })); // restarted only
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 1);
    EXPECT_FALSE(form->link().gate().awaitingReply());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TerravaWindow, DhcpHidesAndShowsTheAddressFieldsWithTextsKept)
{
    form->show();
    field("Gateway")->setFieldText(QStringLiteral("010.001.002.003"));
    const QList<QWidget *> hidden = {quvtest::child<QLabel>(*form, "ipAddressCaption"), quvtest::child<QLabel>(*form, "subnetCaption"), quvtest::child<QLabel>(*form, "gatewayCaption"),
                                     quvtest::child<terrava::MaskedEdit>(*form, "IP_Address"), quvtest::child<terrava::MaskedEdit>(*form, "Subnet"), quvtest::child<terrava::MaskedEdit>(*form, "Gateway")};
    quvtest::child<QCheckBox>(*form, "DHCP")->click();
    for (QWidget *w : hidden)
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    quvtest::child<QCheckBox>(*form, "DHCP")->click();
    for (QWidget *w : hidden)
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(field("Gateway")->fieldText(), QStringLiteral("010.001.002.003"));
    EXPECT_EQ(field("IP_Address")->fieldText(), QStringLiteral("192.168.001.250"));
}

TEST_F(TerravaWindow, SecondWindowOnTheSamePortFailsWithGermanText)
{
    const devicelink::LinkSettings same{form->link().endpoint().localPort(), device.port(),
                                        QHostAddress(QHostAddress::LocalHost)};
    try {
        terrava::ConfigWindow second(dialogs, same);
        FAIL() << "the second window bound the taken port";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
    }
}

namespace {
const char *const kInfoLines[] = {"infoLine1", "infoLine2", "infoLine3", "infoLine4"};
} // namespace

TEST_F(TerravaWindow, InfoLinesFitTheDialog)
{
    if (quvtest::underWine())
        GTEST_SKIP() << "Wine: the offscreen platform finds none of Windows' fonts there and measures every glyph as "
                        "a wide box; the Info dialog under Wine's Windows platform is seen on a screenshot";
    form->show();
    quvtest::child<QAction>(*form, "infoAction")->trigger();
    const auto *info = quvtest::child<QDialog>(*form, "infoDialog");
    for (const char *name : kInfoLines)
        EXPECT_LE(quvtest::child<QLabel>(*form, name)->geometry().right(), info->width()) << name;
}

// The tab order of the fields as the window was drawn: each channel's boxes and numbers
// column by column, the master level, the group addresses row by row, the network block.
TEST_F(TerravaWindow, TabGoesThroughTheFieldsInTheWindowsOrder)
{
    QSet<QString> fieldNames;
    for (const terrava::ConfigField &f : terrava::configFields())
        fieldNames.insert(f.name);
    QStringList order;
    QWidget *w = quvtest::child<QWidget>(*form, "Ch1Auto");
    for (int steps = 0; steps < 1000 && order.size() < fieldNames.size(); ++steps, w = w->nextInFocusChain()) {
        if (fieldNames.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    }
    ASSERT_EQ(order.size(), fieldNames.size());
    const QStringList start{QStringLiteral("Ch1Auto"), QStringLiteral("Ch1Prio"), QStringLiteral("Ch1Vol"),
                            QStringLiteral("Ch1Lev"), QStringLiteral("Ch2Auto")};
    EXPECT_EQ(order.mid(0, 5), start);
    EXPECT_EQ(order.indexOf(QStringLiteral("ChMLev")), 16);
    EXPECT_EQ(order.indexOf(QStringLiteral("Ch1Sw1")), 17);
    EXPECT_EQ(order.indexOf(QStringLiteral("Ch2Sw1")), 22);
    EXPECT_EQ(order.indexOf(QStringLiteral("Ch1Dim1")), 37);
    const QStringList end{QStringLiteral("Ch4Byt"), QStringLiteral("Release"), QStringLiteral("DHCP"),
                          QStringLiteral("IP_Address"), QStringLiteral("Subnet"), QStringLiteral("Gateway"),
                          QStringLiteral("KNXAddr"), QStringLiteral("DeviceName")};
    EXPECT_EQ(order.mid(order.size() - 8), end);
}

TEST_F(TerravaWindow, InfoAndQuitMenuItems)
{
    form->show();
    quvtest::child<QAction>(*form, "infoAction")->trigger();
    EXPECT_EQ(dialogs.modalRuns, 1);
    EXPECT_EQ(dialogs.lastModalTitle, QStringLiteral("Info"));
    // What a support call asks first (the lines fit the dialog: the test above).
    QStringList shown;
    for (const char *name : kInfoLines) {
        const auto *line = quvtest::child<QLabel>(*form, name);
        shown << line->text();
        EXPECT_FALSE(line->text().startsWith(QStringLiteral("Label"))) << name;
    }
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Quv4 - Konfig, Version 1."))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral("Quv4 Tools Team"))) << shown[2].toStdString();
    EXPECT_TRUE(shown[3].startsWith(QStringLiteral("Handbuch: "))) << shown[3].toStdString();
    form->link().gate().request(); // closing does not wait for a reply
    quvtest::child<QAction>(*form, "quitAction")->trigger();
    EXPECT_FALSE(form->isVisible());
}

