#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quvsim {

// One datagram a device is about to send, after the faults have had their say.
struct OutgoingDatagram {
    QByteArray keyword;              // the reply keyword, for the log
    QByteArray data;
    std::optional<QHostAddress> from; // leave from this address instead of the device's own
    int delayMs = 0;
    bool dropped = false;            // kept only so that the log can say so
    QStringList faults;              // the faults that touched it
};

// A fault that a user or a test asks for, written KEYWORD[#N][@ADDR][=VALUE]:
// KEYWORD is a reply keyword or "*" for every reply, #N picks only the Nth such reply of
// a device (counted from 1), @ADDR picks only the device with that address.
struct FaultRule {
    enum class Kind { Drop, Duplicate, Delay, AnswerFrom, Truncate, Oversize };

    Kind kind = Kind::Drop;
    QByteArray keyword;               // "*" for any reply
    int occurrence = 0;               // 0: every occurrence
    std::optional<QHostAddress> device;
    int value = 0;                    // delay in ms (of the copy for Duplicate), byte count of Truncate/Oversize
    QHostAddress from;                // AnswerFrom

    // Parses the text of one option; on failure gives no value and the reason.
    static std::optional<FaultRule> parse(Kind kind, const QString &text, QString *error);

    bool matches(const QHostAddress &device, const QByteArray &keyword, int occurrence) const;
    QString describe() const;
};

inline constexpr int kDefaultOversize = 9000;

// Every fault rule of one simulator run. Const and shared by all devices; each device
// counts its own replies.
class FaultPlan {
public:
    void add(FaultRule rule) { m_rules.push_back(std::move(rule)); }
    bool isEmpty() const { return m_rules.empty(); }
    const std::vector<FaultRule> &rules() const { return m_rules; }

    // The datagrams that leave for one reply of a device: the reply itself, changed,
    // doubled or marked dropped as the matching rules say. occurrence counts this
    // device's replies with this keyword, from 1.
    std::vector<OutgoingDatagram> apply(const QHostAddress &device, OutgoingDatagram reply, int occurrence) const;

    // Source addresses that AnswerFrom rules use.
    std::vector<QHostAddress> answerFromAddresses() const;

private:
    std::vector<FaultRule> m_rules;
};

// A whole number in decimal digits from low to high, as the options and the fault rules
// take it ("-" allowed where low is negative, no "+"); nothing for any other text.
std::optional<int> optionNumber(const QString &text, int low, int high);

// The keywords a device sends, which fault rules may name.
const std::vector<QByteArray> &replyKeywords();

} // namespace quvsim
