#pragma once

#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/MaskedEdit.h"
#include "tests/support/Pump.h"
#include "tests/support/Widgets.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

// A configuration window on loopback with a fake device at 127.0.0.1.
class TerravaWindow : public ::testing::Test {
protected:
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    std::unique_ptr<terrava::ConfigWindow> form;

    void SetUp() override
    {
        form = std::make_unique<terrava::ConfigWindow>(
            dialogs, devicelink::LinkSettings{0, device.port(), QHostAddress(QHostAddress::LocalHost)});
    }

    void reply(const QByteArray &datagram) { device.sendTo(datagram, form->link().endpoint().localPort()); }

    QByteArray nextDatagram()
    {
        quvtest::Received r;
        EXPECT_TRUE(device.waitFor(r)) << "nothing reached the device";
        return r.data;
    }

    // Clicks "Suchen", lets the device answer as 127.0.0.1 and selects its line.
    void findAndSelectDevice()
    {
        quvtest::child<QPushButton>(*form, "searchButton")->click();
        EXPECT_EQ(nextDatagram(), QByteArray("QUV_SEARCH_REQUEST"));
        reply(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 1, "Saal", "V2.1"));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == 1; }));
        quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(0);
        ASSERT_TRUE(quvtest::child<QPushButton>(*form, "uploadButton")->isEnabled());
    }

    terrava::MaskedEdit *field(const char *name) const
    {
        return form->findChild<terrava::MaskedEdit *>(QString::fromLatin1(name));
    }
};
