// What a job's result means on the command line: its exit code, and the closing advice
// after a parallel run that names the units failed on replies out of order.
#include "devicelink/DeviceLink.h"
#include "quvctl/JobResults.h"

#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using Kind = devicelink::DeviceJob::Result::Kind;

namespace {

// A job that ends within start() with the kind it is given.
class EndingJob : public devicelink::DeviceJob {
public:
    EndingJob(const char *address, Kind kind)
        : DeviceJob(DeviceAddress::fromAddress(QHostAddress(QLatin1String(address)))), m_kind(kind)
    {
    }

protected:
    void begin(devicelink::DeviceLink &) override
    {
        if (m_kind == Kind::Done)
            succeed(QStringLiteral("fertig"));
        else
            fail(QStringLiteral("gescheitert"), m_kind);
    }

private:
    Kind m_kind;
};

} // namespace

TEST(JobResults, EachKindHasItsExitCode)
{
    const struct {
        Kind kind;
        quvctl::ExitCode code;
    } cases[] = {
        {Kind::Done, quvctl::ExitOk},          {Kind::FellSilent, quvctl::ExitDevice},
        {Kind::OutOfOrder, quvctl::ExitDevice}, {Kind::CheckFailed, quvctl::ExitDevice},
        {Kind::SendRefused, quvctl::ExitNetwork}, {Kind::Unconfirmed, quvctl::ExitUsage},
        {Kind::Cancelled, quvctl::ExitDevice},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quvctl::exitCode(c.kind), c.code) << int(c.kind);
}

TEST(JobResults, AParallelRunNamesTheUnitsToRunOneAtATime)
{
    // Only the unit failed on a reply out of order is named, and only where several ran at once.
    devicelink::DeviceLink link(100, devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)});
    EndingJob outOfOrder("127.0.0.1", Kind::OutOfOrder);
    EndingJob checkFailed("127.0.0.2", Kind::CheckFailed);
    EndingJob done("127.0.0.3", Kind::Done);
    EndingJob notRun("127.0.0.4", Kind::OutOfOrder);
    for (EndingJob *job : {&outOfOrder, &checkFailed, &done}) {
        job->start(link);
        job->release();
    }
    const std::vector<devicelink::DeviceJob *> jobs{&outOfOrder, &checkFailed, &done, &notRun};
    EXPECT_EQ(quvctl::parallelAdvice(jobs, 2).toStdString(),
              "Antworten außer der Reihe bei 127.0.0.1: mehrere Geräte zugleich können einander stören; diese Geräte "
              "mit --parallel 1 erneut bearbeiten\n");
    EXPECT_TRUE(quvctl::parallelAdvice(jobs, 1).isEmpty());
}
