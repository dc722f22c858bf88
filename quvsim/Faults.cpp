#include "quvsim/Faults.h"

#include "common/DottedQuad.h"
#include "devicelink/Keywords.h"

#include <algorithm>

namespace quvsim {

namespace {

// Upper bound of a UDP payload over IPv4.
constexpr int kLargestDatagram = 65507;
// Delays beyond a minute would only keep a test waiting.
constexpr int kLongestDelayMs = 60000;

const char *kindName(FaultRule::Kind kind)
{
    switch (kind) {
    case FaultRule::Kind::Drop: return "drop";
    case FaultRule::Kind::Duplicate: return "duplicate";
    case FaultRule::Kind::Delay: return "delay";
    case FaultRule::Kind::AnswerFrom: return "answer-from";
    case FaultRule::Kind::Truncate: return "truncate";
    case FaultRule::Kind::Oversize: return "oversize";
    }
    return "";
}

std::optional<FaultRule> failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

std::optional<int> optionNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

const std::vector<QByteArray> &replyKeywords()
{
    using namespace devicelink;
    static const std::vector<QByteArray> keywords = {
        kQuvSearchResponse.toByteArray(), kQuvUploadReady.toByteArray(), kQuvUploadAck.toByteArray(),
        kQuvDownloadAck.toByteArray(),    kUpdSearchResponse.toByteArray(), kUpdUploadReady.toByteArray(),
        kUpdUploadAck.toByteArray(),
    };
    return keywords;
}

std::optional<FaultRule> FaultRule::parse(Kind kind, const QString &text, QString *error)
{
    FaultRule rule;
    rule.kind = kind;
    const QString option = QLatin1String(kindName(kind));

    QString selector = text;
    QString value;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const bool hasValue = equals >= 0;
    if (hasValue) {
        selector = text.left(equals);
        value = text.mid(equals + 1);
    }

    const qsizetype at = selector.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const auto device = quv::parseDottedQuad(selector.mid(at + 1));
        if (!device)
            return failed(error, QStringLiteral("--%1 %2: '%3' is not a device address").arg(option, text, selector.mid(at + 1)));
        rule.device = *device;
        selector = selector.left(at);
    }
    const qsizetype hash = selector.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const auto n = optionNumber(selector.mid(hash + 1), 1, 1000000);
        if (!n)
            return failed(error, QStringLiteral("--%1 %2: occurrence must be a number from 1").arg(option, text));
        rule.occurrence = *n;
        selector = selector.left(hash);
    }
    rule.keyword = selector.toLatin1();
    const auto &known = replyKeywords();
    if (rule.keyword != QByteArray("*") && std::find(known.begin(), known.end(), rule.keyword) == known.end())
        return failed(error, QStringLiteral("--%1 %2: '%3' is not a reply keyword (or *)").arg(option, text, selector));

    switch (kind) {
    case Kind::Drop:
        if (hasValue)
            return failed(error, QStringLiteral("--%1 %2: takes no value").arg(option, text));
        break;
    case Kind::Duplicate: {
        // The copy at once, or =MS later than the reply.
        const auto ms = hasValue ? optionNumber(value, 0, kLongestDelayMs) : std::optional<int>(0);
        if (!ms)
            return failed(error, QStringLiteral("--%1 %2: the copy's delay must be 0 to %3 ms").arg(option, text).arg(kLongestDelayMs));
        rule.value = *ms;
        break;
    }
    case Kind::Delay: {
        const auto ms = hasValue ? optionNumber(value, 0, kLongestDelayMs) : std::nullopt;
        if (!ms)
            return failed(error, QStringLiteral("--%1 %2: needs =MS from 0 to %3").arg(option, text).arg(kLongestDelayMs));
        rule.value = *ms;
        break;
    }
    case Kind::AnswerFrom: {
        const auto from = hasValue ? quv::parseDottedQuad(value) : std::nullopt;
        if (!from)
            return failed(error, QStringLiteral("--%1 %2: needs =A.B.C.D").arg(option, text));
        rule.from = *from;
        break;
    }
    case Kind::Truncate: {
        const auto bytes = hasValue ? optionNumber(value, 0, kLargestDatagram) : std::nullopt;
        if (!bytes)
            return failed(error, QStringLiteral("--%1 %2: needs =BYTES").arg(option, text));
        rule.value = *bytes;
        break;
    }
    case Kind::Oversize: {
        const auto bytes = hasValue ? optionNumber(value, 1, kLargestDatagram) : std::optional<int>(kDefaultOversize);
        if (!bytes)
            return failed(error, QStringLiteral("--%1 %2: size must be 1 to %3").arg(option, text).arg(kLargestDatagram));
        rule.value = *bytes;
        break;
    }
    }
    return rule;
}

bool FaultRule::matches(const QHostAddress &deviceAddress, const QByteArray &replyKeyword, int n) const
{
    if (keyword != QByteArray("*") && keyword != replyKeyword)
        return false;
    if (occurrence != 0 && occurrence != n)
        return false;
    return !device || device->isEqual(deviceAddress);
}

QString FaultRule::describe() const
{
    QString text = QLatin1String(kindName(kind));
    switch (kind) {
    case Kind::Delay: text += QStringLiteral(" %1ms").arg(value); break;
    case Kind::Duplicate:
        if (value > 0)
            text += QStringLiteral(" %1ms later").arg(value);
        break;
    case Kind::AnswerFrom: text += QLatin1Char(' ') + from.toString(); break;
    case Kind::Truncate:
    case Kind::Oversize: text += QStringLiteral(" %1").arg(value); break;
    default: break;
    }
    return text;
}

std::vector<OutgoingDatagram> FaultPlan::apply(const QHostAddress &device, OutgoingDatagram reply, int occurrence) const
{
    bool drop = false;
    bool duplicate = false;
    int copyDelayMs = 0;
    for (const FaultRule &rule : m_rules) {
        if (!rule.matches(device, reply.keyword, occurrence))
            continue;
        reply.faults << rule.describe();
        switch (rule.kind) {
        case FaultRule::Kind::Drop: drop = true; break;
        case FaultRule::Kind::Duplicate:
            duplicate = true;
            copyDelayMs = std::max(copyDelayMs, rule.value);
            break;
        case FaultRule::Kind::Delay: reply.delayMs += rule.value; break;
        case FaultRule::Kind::AnswerFrom: reply.from = rule.from; break;
        case FaultRule::Kind::Truncate: reply.data.truncate(rule.value); break;
        case FaultRule::Kind::Oversize:
            // Zero fill behind the reply: the keyword still matches, the size does not.
            if (reply.data.size() < rule.value)
                reply.data.append(QByteArray(rule.value - reply.data.size(), '\0'));
            break;
        }
    }
    reply.dropped = drop;
    std::vector<OutgoingDatagram> out{reply};
    if (duplicate && !drop) {
        out.push_back(reply);
        out.back().delayMs += copyDelayMs;
    }
    return out;
}

std::vector<QHostAddress> FaultPlan::answerFromAddresses() const
{
    std::vector<QHostAddress> out;
    for (const FaultRule &rule : m_rules) {
        if (rule.kind == FaultRule::Kind::AnswerFrom
            && std::none_of(out.begin(), out.end(), [&](const QHostAddress &a) { return a.isEqual(rule.from); }))
            out.push_back(rule.from);
    }
    return out;
}

} // namespace quvsim
