#include "tests/support/JobRunner.h"

#include "devicelink/DeviceLink.h"
#include "tests/support/Pump.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace quvtest {

QHostAddress standInAddress()
{
    return QHostAddress(QStringLiteral("127.0.0.1"));
}

ScriptedDevice::Script unitScript(const Faults &f, std::map<QByteArray, int> &counts, const QByteArray &readBack)
{
    return [&f, &counts, readBack](const QByteArray &d, ScriptedDevice &dev) {
        const auto send = [&](const QByteArray &keyword, const QByteArray &data) {
            const int n = ++counts[keyword];
            if (!f.keyword || keyword != f.keyword || n != f.occurrence) {
                dev.reply(data);
                return;
            }
            switch (f.what) {
            case Faults::None: dev.reply(data); break;
            case Faults::Twice: dev.reply(data); dev.reply(data); break;
            case Faults::TwiceLate:
                dev.reply(data);
                QTimer::singleShot(40, &dev.context, [&dev, data] { dev.reply(data); });
                break;
            case Faults::Drop: break;
            case Faults::Instead: dev.reply(f.instead); break;
            }
        };
        if (d == "QUV_DOWNLOAD_REQ")
            send("QUV_DOWNLOAD_ACK", readBack);
        else if (d == "QUV_PREPAR")
            send("QUV_UPLOAD_READY", "QUV_UPLOAD_READY");
        else if (d.size() == 235 && d.startsWith("QUV_UPLOAD"))
            send("QUV_UPLOAD_ACK", "QUV_UPLOAD_ACK");
        else if (d == "UPD_PREPAR")
            send("UPD_UPLOAD_READY", "UPD_UPLOAD_READY");
        else if (d.size() == 1041 && d.startsWith("UPD_UPLOAD"))
            send("UPD_UPLOAD_ACK", "UPD_UPLOAD_ACK");
    };
}

JobRun runScenario(devicelink::DeviceJob &job, const JobScenario &c, const QByteArray &sampleReadBack)
{
    const QHostAddress standIn = standInAddress();
    ScriptedDevice unit(standIn);
    std::map<QByteArray, int> counts;
    const ScriptedDevice::Script answer = unitScript(c.faults, counts, c.readBack.isEmpty() ? sampleReadBack : c.readBack);
    int cancelSeen = 0;
    qsizetype receivedAtCancel = -1;
    unit.script = [&](const QByteArray &d, ScriptedDevice &dev) {
        if (c.cancel.datagram && d.startsWith(c.cancel.datagram) && ++cancelSeen == c.cancel.occurrence) {
            job.cancel();
            receivedAtCancel = qsizetype(dev.received.size());
        }
        answer(d, dev);
    };
    devicelink::DeviceLink link(kJobInterval, devicelink::LinkSettings{0, unit.port(), standIn});
    link.setSelection([standIn] { return standIn; });
    link.open();
    if (!c.waiting.isEmpty()) {
        // On loopback the datagram is in the endpoint's queue when the write returns.
        QUdpSocket early;
        EXPECT_TRUE(early.bind(standIn, 0));
        EXPECT_EQ(early.writeDatagram(c.waiting, standIn, link.endpoint().localPort()), c.waiting.size());
    }
    job.start(link);
    EXPECT_TRUE(pumpUntil([&] { return job.isFinished(); }, 5000));
    pumpFor(60); // what the unit was still sent
    job.release();
    JobRun run;
    run.result = job.result();
    run.received = unit.received;
    if (receivedAtCancel >= 0)
        run.receivedAfterCancel = qsizetype(unit.received.size()) - receivedAtCancel;
    return run;
}

void expectScenario(const JobScenario &c, const JobRun &run)
{
    EXPECT_EQ(run.result.kind, c.kind) << run.result.text.toStdString();
    if (c.text)
        EXPECT_EQ(run.result.text.toStdString(), c.text);
    if (c.kind == devicelink::DeviceJob::Result::Kind::Done) {
        // The job listened out its gate after the last reply.
        EXPECT_GE(run.result.elapsedMs, kJobInterval - 20);
    }
    if (c.cancel.datagram)
        EXPECT_EQ(run.receivedAfterCancel, 0) << "sent after the cancel";
    if (c.neverReceived) {
        for (const QByteArray &d : run.received)
            EXPECT_FALSE(d.startsWith(c.neverReceived)) << d.left(20).toStdString();
    }
}

} // namespace quvtest
