#include "quvsim/EventLog.h"
#include "quvsim/Faults.h"
#include "quvsim/SimDevice.h"

#include "devicelink/Keywords.h"
#include "tests/quvsim/SimTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <gtest/gtest.h>

using namespace quvsim;
using namespace devicelink;

namespace {

// Parses a rule that the test expects to be valid. A failure is recorded with the parser's
// message, and a default rule is returned so that the empty optional is not read.
FaultRule rule(FaultRule::Kind kind, const char *text)
{
    QString error;
    const auto r = FaultRule::parse(kind, QString::fromLatin1(text), &error);
    EXPECT_TRUE(r.has_value()) << error.toStdString();
    return r.value_or(FaultRule());
}

DeviceIdentity at(const char *address)
{
    DeviceIdentity id;
    id.address = QHostAddress(QString::fromLatin1(address));
    return id;
}

// Three firmware blocks through a device; the replies of each step.
std::vector<std::vector<OutgoingDatagram>> transfer(SimDevice &device)
{
    std::vector<std::vector<OutgoingDatagram>> out;
    out.push_back(device.handleControl(kUpdPrepare).replies);
    for (int n = 1; n <= 3; ++n)
        out.push_back(device.handleControl(quvsimtest::packet(kUpdUpload, quint8(n), 3, 1024, QByteArray(1024, 'x'))).replies);
    return out;
}

} // namespace

TEST(Faults, DropAndDuplicateHitOnlyTheNthOccurrence)
{
    FaultPlan plan;
    plan.add(rule(FaultRule::Kind::Drop, "UPD_UPLOAD_ACK#2"));
    plan.add(rule(FaultRule::Kind::Duplicate, "UPD_UPLOAD_ACK#3"));
    SimDevice device(at("192.168.1.250"), &plan);
    const auto steps = transfer(device);
    ASSERT_EQ(steps.size(), 4u);
    ASSERT_EQ(steps[0].size(), 1u);
    EXPECT_FALSE(steps[0][0].dropped) << "the ready reply is untouched";
    ASSERT_EQ(steps[1].size(), 1u);
    EXPECT_FALSE(steps[1][0].dropped);
    ASSERT_EQ(steps[2].size(), 1u);
    EXPECT_TRUE(steps[2][0].dropped);
    ASSERT_EQ(steps[3].size(), 2u);
    EXPECT_EQ(steps[3][0].data, QByteArray("UPD_UPLOAD_ACK"));
    EXPECT_EQ(steps[3][1].data, QByteArray("UPD_UPLOAD_ACK"));
    EXPECT_FALSE(steps[3][1].dropped);
    EXPECT_FALSE(steps[3][1].faults.isEmpty()) << "the log names the fault";
    EXPECT_EQ(steps[3][1].delayMs, 0) << "the copy at once";

    // A late copy: the reply on time, the copy after the given delay.
    FaultPlan late;
    late.add(rule(FaultRule::Kind::Duplicate, "UPD_UPLOAD_ACK#2=40"));
    SimDevice lateDevice(at("192.168.1.250"), &late);
    const auto lateSteps = transfer(lateDevice);
    ASSERT_EQ(lateSteps.size(), 4u);
    ASSERT_EQ(lateSteps[2].size(), 2u);
    EXPECT_EQ(lateSteps[2][0].delayMs, 0);
    EXPECT_EQ(lateSteps[2][1].delayMs, 40);
    EXPECT_EQ(lateSteps[2][1].data, QByteArray("UPD_UPLOAD_ACK"));
}

TEST(Faults, ChangesTheReplyAsAsked)
{
    struct Case {
        FaultRule::Kind kind;
        const char *text;
        QByteArrayView request;
        std::function<void(const OutgoingDatagram &)> check;
    };
    const Case cases[] = {
        {FaultRule::Kind::Delay, "QUV_UPLOAD_READY=250", kQuvPrepare,
         [](const OutgoingDatagram &r) { EXPECT_EQ(r.delayMs, 250); EXPECT_EQ(r.data, QByteArray("QUV_UPLOAD_READY")); }},
        {FaultRule::Kind::AnswerFrom, "*=192.168.1.99", kQuvSearchRequest,
         [](const OutgoingDatagram &r) { ASSERT_TRUE(r.from.has_value()); EXPECT_EQ(*r.from, QHostAddress(QStringLiteral("192.168.1.99"))); }},
        {FaultRule::Kind::Truncate, "QUV_DOWNLOAD_ACK=100", kQuvDownloadRequest,
         [](const OutgoingDatagram &r) { EXPECT_EQ(r.data.size(), 100); EXPECT_TRUE(r.data.startsWith("QUV_DOWNLOAD_ACK")); }},
        {FaultRule::Kind::Oversize, "UPD_SEARCH_RESPONSE", kUpdSearchRequest,
         [](const OutgoingDatagram &r) { EXPECT_EQ(r.data.size(), 9000); EXPECT_TRUE(r.data.startsWith("UPD_SEARCH_RESPONSE")); }},
        {FaultRule::Kind::Oversize, "UPD_UPLOAD_READY=1500", kUpdPrepare,
         [](const OutgoingDatagram &r) { EXPECT_EQ(r.data.size(), 1500); }},
        {FaultRule::Kind::Drop, "*", kQuvSearchRequest, [](const OutgoingDatagram &r) { EXPECT_TRUE(r.dropped); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FaultPlan plan;
        plan.add(rule(c.kind, c.text));
        SimDevice device(at("192.168.1.250"), &plan);
        const DatagramOutcome h = device.handleControl(c.request);
        ASSERT_EQ(h.replies.size(), 1u);
        c.check(h.replies.front());
    }
}

TEST(Faults, DeviceSelectorSparesTheOthers)
{
    // Both devices share one plan. The rule fires only where address and keyword both match, so
    // the same device's answer to the other search request gets through.
    FaultPlan plan;
    plan.add(rule(FaultRule::Kind::Drop, "QUV_SEARCH_RESPONSE@192.168.50.209"));
    SimDevice hit(at("192.168.50.209"), &plan);
    SimDevice spared(at("192.168.1.250"), &plan);
    EXPECT_TRUE(hit.handleControl(kQuvSearchRequest).replies.front().dropped);
    EXPECT_FALSE(spared.handleControl(kQuvSearchRequest).replies.front().dropped);
    EXPECT_FALSE(hit.handleControl(kUpdSearchRequest).replies.front().dropped) << "another keyword";
}

TEST(Faults, BadOptionTextsAreRefused)
{
    const struct {
        FaultRule::Kind kind;
        const char *text;
    } cases[] = {
        {FaultRule::Kind::Drop, "QUV_UPLOAD"},          // a packet keyword the device never sends
        {FaultRule::Kind::Drop, "quv_upload_ack"},
        {FaultRule::Kind::Drop, "QUV_UPLOAD_ACK#0"},
        {FaultRule::Kind::Drop, "QUV_UPLOAD_ACK#x"},
        {FaultRule::Kind::Drop, "QUV_UPLOAD_ACK=5"},
        {FaultRule::Kind::Duplicate, "QUV_UPLOAD_ACK@1.2.3"},
        {FaultRule::Kind::Duplicate, "QUV_UPLOAD_ACK=-5"},
        {FaultRule::Kind::Delay, "QUV_UPLOAD_ACK"},
        {FaultRule::Kind::Delay, "QUV_UPLOAD_ACK=-1"},
        {FaultRule::Kind::Delay, "QUV_UPLOAD_ACK=99999999"},
        {FaultRule::Kind::AnswerFrom, "*"},
        {FaultRule::Kind::AnswerFrom, "*=host.example"},
        {FaultRule::Kind::Truncate, "QUV_DOWNLOAD_ACK"},
        {FaultRule::Kind::Oversize, "*=0"},
        {FaultRule::Kind::Oversize, "*=70000"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(FaultRule::parse(c.kind, QString::fromLatin1(c.text), &error).has_value()) << c.text;
        EXPECT_FALSE(error.isEmpty()) << c.text;
    }
}

// The numbers of the options and the fault rules: decimal digits within the bounds, no "+".
TEST(OptionNumber, DecimalDigitsWithinTheBoundsOnly)
{
    const struct {
        const char *text;
        int low;
        int high;
        std::optional<int> value;
    } cases[] = {
        {"5", 1, 10, 5},          {"1", 1, 10, 1},       {"10", 1, 10, 10},
        {"0", 1, 10, std::nullopt}, {"11", 1, 10, std::nullopt},
        {"+5", 1, 10, std::nullopt}, {"-3", -5, 5, -3},  {"-6", -5, 5, std::nullopt},
        {"", 0, 10, std::nullopt},  {"5x", 0, 10, std::nullopt}, {"0x5", 0, 10, std::nullopt},
        {"65535", 1, 65535, 65535}, {"99999999999", 0, 65535, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(optionNumber(QString::fromLatin1(c.text), c.low, c.high), c.value) << c.text;
}

