// The batch runner: jobs on one endpoint, each on a gate of its own, a failing one failing
// alone, and a cancel that ends the run at once, sends nothing more and leaves no job
// unfinished.
#include "devicelink/DeviceLink.h"
#include "devicelink/Endpoint.h"
#include "devicelink/jobs/DeviceJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "tests/support/ScriptedDevice.h"
#include "tests/support/Wine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <memory>

using devicelink::DeviceAddress;
using devicelink::DeviceJob;
using devicelink::JobBatch;
using Kind = devicelink::DeviceJob::Result::Kind;

namespace {

// Sends "ASK" and completes on the first reply, then listens out its gate.
class AskJob : public DeviceJob {
public:
    using DeviceJob::DeviceJob;

protected:
    void begin(devicelink::DeviceLink &link) override
    {
        m_exchange = std::make_unique<QObject>();
        link.addReplyHandler(m_exchange.get(), [this](const devicelink::Reply &reply) {
            if (isFinished())
                return;
            if (settled())
                refuse(reply, QStringLiteral("zweite Antwort"));
            else
                settle(QStringLiteral("beantwortet"));
        });
        await("ANSWER");
        link.gate().request();
        link.endpoint().sendKeyword(device().address, "ASK");
    }
};

enum class Unit { Answers, Silent };

struct Expected {
    Kind kind;
    const char *text;
};

} // namespace

TEST(JobBatch, AFailingJobFailsAloneAndCancelEndsTheRunAtOnce)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    constexpr int kInterval = 300;
    constexpr int kNoCancel = -1;
    const struct {
        const char *what;
        std::vector<Unit> units;
        int parallel;
        int cancelAt; // the unit whose request cancels the batch (before it answers)
        std::vector<Expected> results;
    } cases[] = {
        {"one at a time, the silent unit fails alone",
         {Unit::Answers, Unit::Silent, Unit::Answers},
         1,
         kNoCancel,
         {{Kind::Done, "beantwortet"},
          {Kind::FellSilent, "keine Antwort innerhalb 300 ms"},
          {Kind::Done, "beantwortet"}}},
        {"cancel one at a time: the running unit and those after it",
         {Unit::Answers, Unit::Answers, Unit::Answers},
         1,
         1,
         {{Kind::Done, "beantwortet"},
          {Kind::Cancelled, "abgebrochen"},
          {Kind::Cancelled, "abgebrochen, bevor etwas gesendet wurde"}}},
        {"cancel two at a time: a unit listening out its gate has it all",
         {Unit::Answers, Unit::Silent, Unit::Answers, Unit::Answers},
         2,
         2,
         {{Kind::Done, "beantwortet"},
          {Kind::Cancelled, "abgebrochen"},
          {Kind::Cancelled, "abgebrochen"},
          {Kind::Cancelled, "abgebrochen, bevor etwas gesendet wurde"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A stand-in per unit on 127.0.0.N, all on one port, as units on a site.
        std::vector<std::unique_ptr<quvtest::ScriptedDevice>> units;
        std::vector<std::unique_ptr<AskJob>> jobs;
        std::vector<DeviceJob *> run;
        JobBatch *batch = nullptr;
        bool cancelled = false;
        QElapsedTimer sinceCancel;
        for (size_t i = 0; i < c.units.size(); ++i) {
            const QHostAddress address(QStringLiteral("127.0.0.%1").arg(i + 1));
            units.push_back(std::make_unique<quvtest::ScriptedDevice>(address, i == 0 ? 0 : units[0]->port()));
            const bool answers = c.units[i] == Unit::Answers;
            const bool cancels = int(i) == c.cancelAt;
            units.back()->script = [&, answers, cancels](const QByteArray &d, quvtest::ScriptedDevice &unit) {
                if (cancels && !cancelled) {
                    cancelled = true;
                    sinceCancel.start();
                    batch->cancel();
                }
                if (answers && d == "ASK")
                    unit.reply("ANSWER");
            };
            jobs.push_back(std::make_unique<AskJob>(DeviceAddress::fromAddress(address)));
            run.push_back(jobs.back().get());
        }
        JobBatch b(devicelink::LinkOptions{devicelink::LinkSettings{0, units[0]->port(), QHostAddress(QHostAddress::LocalHost)},
                                           kInterval},
                   c.parallel);
        batch = &b;
        b.open();
        b.run(run);
        if (c.cancelAt != kNoCancel) {
            ASSERT_TRUE(cancelled);
            // The run returned without waiting for any gate.
            EXPECT_LT(sinceCancel.elapsed(), kInterval / 2);
        }
        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            ASSERT_TRUE(jobs[i]->isFinished());
            EXPECT_EQ(jobs[i]->result().kind, c.results[i].kind);
            EXPECT_EQ(jobs[i]->result().text.toStdString(), c.results[i].text);
            // A unit whose job never started got nothing; every other got one request.
            const bool started = jobs[i]->result().text != QLatin1String("abgebrochen, bevor etwas gesendet wurde");
            EXPECT_EQ(units[i]->received.size(), started ? 1u : 0u);
        }
    }
}

// A window's own link keeps its port: a batch runs on the endpoint it has bound, takes
// its datagrams while it runs and hands them back afterwards.
TEST(JobBatch, RunsOnAnEndpointAnotherLinkOwnsAndGivesItBack)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    constexpr int kInterval = 300;
    quvtest::ScriptedDevice first(QHostAddress(QStringLiteral("127.0.0.1")));
    quvtest::ScriptedDevice second(QHostAddress(QStringLiteral("127.0.0.2")), first.port());
    for (quvtest::ScriptedDevice *unit : {&first, &second})
        unit->script = [](const QByteArray &d, quvtest::ScriptedDevice &u) {
            if (d == "ASK")
                u.reply("ANSWER");
        };
    devicelink::DeviceLink window(kInterval, devicelink::LinkSettings{0, first.port(), QHostAddress(QHostAddress::LocalHost)});
    window.open();
    const quint16 port = window.endpoint().localPort();
    int windowGot = 0;
    window.gate().request();
    window.addReplyHandler([&](const devicelink::Reply &) { ++windowGot; });
    {
        AskJob a(DeviceAddress::fromAddress(first.address()));
        AskJob b(DeviceAddress::fromAddress(second.address()));
        JobBatch batch(window.endpoint(), kInterval, 2);
        batch.run({&a, &b});
        EXPECT_EQ(a.result().kind, Kind::Done) << a.result().text.toStdString();
        EXPECT_EQ(b.result().kind, Kind::Done) << b.result().text.toStdString();
        // Both asked from the window's port, and none of their replies reached the window.
        EXPECT_EQ(first.lastSenderPort(), port);
        EXPECT_EQ(second.lastSenderPort(), port);
        EXPECT_EQ(windowGot, 0);
    }
    EXPECT_EQ(window.endpoint().localPort(), port);
    window.gate().request();
    window.endpoint().sendKeyword(first.address(), "ASK");
    QElapsedTimer clock;
    clock.start();
    while (windowGot == 0 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(windowGot, 1);
}
