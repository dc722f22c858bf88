#pragma once

#include "FakeDialogs.h"
#include "FakePeer.h"
#include "Main.h"
#include "MaskedEdit.h"
#include "Pump.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

// A configuration window on loopback with a fake device at 127.0.0.1.
class TerravaWindow : public ::testing::Test {
protected:
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    std::unique_ptr<terrava::TForm1> form;

    void SetUp() override
    {
        form = std::make_unique<terrava::TForm1>(
            dialogs, devicelink::LinkSettings{0, device.port(), QHostAddress(QHostAddress::LocalHost)});
    }

    void reply(const QByteArray &datagram) { device.sendTo(datagram, form->IdUDPServer1.localPort()); }

    QByteArray nextDatagram()
    {
        quvtest::Received r;
        EXPECT_TRUE(device.waitFor(r)) << "nothing reached the device";
        return r.data;
    }

    // Clicks "Suchen", lets the device answer as 127.0.0.1 and selects its line.
    void findAndSelectDevice()
    {
        form->Seek->click();
        EXPECT_EQ(nextDatagram(), QByteArray("QUV_SEARCH_REQUEST"));
        reply(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 1, "Saal", "V2.1"));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return form->DeviceList->count() == 1; }));
        form->DeviceList->setCurrentRow(0);
        ASSERT_TRUE(form->Upload->isEnabled());
    }

    terrava::MaskedEdit *field(const char *name) const
    {
        // findChild() returns null for an unknown name.
        return form->findChild<terrava::MaskedEdit *>(QString::fromLatin1(name));
    }
};
