/*
 * Keeps the command texts in two constant tables and both builds and checks commands from them.
 * Fixed texts are found by a linear search over channel and column, while level commands are put
 * together from a channel's prefix and a number. isValid reads the same tables, so every text in
 * them is accepted without a second list to maintain.
 */
#include "quvdirect/core/DirectCommand.h"

namespace quvdirect {

namespace {

// Index 0 belongs to channel 1, which is why levelPrefix subtracts kFirstChannel.
const char *const kLevelPrefixes[DirectCommand::kLastChannel] = {
    "CH1:SetLevel:", "CH2:SetLevel:", "CH3:SetLevel:", "CH4:SetLevel:", "CH5:SetLevel:",
};

using C = CommandColumn;

// Channels 1 to 4 have 9 rows each and channel 5 has 6, so 4 * 9 + 6 = 42 = kFixedCount. A surplus
// row does not compile, but a missing one does and leaves an entry with a null text.
const std::array<FixedCommand, DirectCommand::kFixedCount> kFixedCommands = {{
    {1, C::Louder, "CH1:Dim:1"},
    {1, C::Softer, "CH1:Dim:2"},
    {1, C::StopDimming, "CH1:Dim:0"},
    {1, C::SwitchOn, "CH1:SwitchCh:On"},
    {1, C::SwitchOff, "CH1:SwitchCh:Off"},
    {1, C::AutoOn, "CH1:Automatik:On"},
    {1, C::AutoOff, "CH1:Automatik:Off"},
    {1, C::PrioMaster, "CH1:Prio:On"},
    {1, C::PrioSub, "CH1:Prio:Off"},

    {2, C::Louder, "CH2:Dim:1"},
    {2, C::Softer, "CH2:Dim:2"},
    {2, C::StopDimming, "CH2:Dim:0"},
    {2, C::SwitchOn, "CH2:SwitchCh:On"},
    {2, C::SwitchOff, "CH2:SwitchCh:Off"},
    {2, C::AutoOn, "CH2:Automatik:On"},
    {2, C::AutoOff, "CH2:Automatik:Off"},
    {2, C::PrioMaster, "CH2:Prio:On"},
    {2, C::PrioSub, "CH2:Prio:Off"},

    {3, C::Louder, "CH3:Dim:1"},
    {3, C::Softer, "CH3:Dim:2"},
    {3, C::StopDimming, "CH3:Dim:0"},
    {3, C::SwitchOn, "CH3:SwitchCh:On"},
    {3, C::SwitchOff, "CH3:SwitchCh:Off"},
    {3, C::AutoOn, "CH3:Automatik:On"},
    {3, C::AutoOff, "CH3:Automatik:Off"},
    {3, C::PrioMaster, "CH3:Prio:On"},
    {3, C::PrioSub, "CH3:Prio:Off"},

    {4, C::Louder, "CH4:Dim:1"},
    {4, C::Softer, "CH4:Dim:2"},
    {4, C::StopDimming, "CH4:Dim:0"},
    {4, C::SwitchOn, "CH4:SwitchCh:On"},
    {4, C::SwitchOff, "CH4:SwitchCh:Off"},
    {4, C::AutoOn, "CH4:Automatik:On"},
    {4, C::AutoOff, "CH4:Automatik:Off"},
    {4, C::PrioMaster, "CH4:Prio:On"},
    {4, C::PrioSub, "CH4:Prio:Off"},

    {5, C::SwitchOn, "CH5:SwitchCh:On"},
    {5, C::SwitchOff, "CH5:SwitchCh:Off"},
    {5, C::AutoOn, "CH5:Automatik:On"},
    {5, C::AutoOff, "CH5:Automatik:Off"},
    {5, C::PrioMaster, "CH5:Prio:On"},
    {5, C::PrioSub, "CH5:Prio:Off"},
}};

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "0" to "255" as the console writes a level: no sign, no leading zeros.
bool isLevelText(QStringView digits)
{
    // Three digits give at most 999, so the sum below cannot overflow.
    if (digits.isEmpty() || digits.size() > 3)
        return false;
    int value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return false;
        // "207" builds up as 2, 20, 207; "256" also gets through this loop and is refused by the
        // final comparison.
        value = value * 10 + (c.unicode() - '0');
    }
    // "0" passes, "00" and "007" do not.
    if (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        return false;
    return value <= DirectCommand::kMaxLevel;
}

} // namespace

const std::array<FixedCommand, DirectCommand::kFixedCount> &DirectCommand::fixedCommands()
{
    return kFixedCommands;
}

QString DirectCommand::fixed(int channel, CommandColumn column)
{
    for (const FixedCommand &c : kFixedCommands)
        if (c.channel == channel && c.column == column)
            return QString::fromLatin1(c.text);
    // Reached for channel 5 with Louder, for example.
    return QString();
}

QString DirectCommand::levelPrefix(int channel)
{
    if (channel < kFirstChannel || channel > kLastChannel)
        return QString();
    return QString::fromLatin1(kLevelPrefixes[channel - kFirstChannel]);
}

QString DirectCommand::level(int channel, int level)
{
    // Neither argument is checked: level(1, 300) gives "CH1:SetLevel:300", which isValid refuses,
    // and channel 6 gives the bare number.
    return levelPrefix(channel) + QString::number(level);
}

bool DirectCommand::isValid(QStringView text)
{
    for (const FixedCommand &c : kFixedCommands)
        if (text == QLatin1String(c.text))
            return true;
    for (const char *prefix : kLevelPrefixes) {
        const QLatin1String p(prefix);
        // No prefix begins another, so the first match decides; a prefix with nothing after it is
        // refused.
        if (text.startsWith(p))
            return isLevelText(text.mid(p.size()));
    }
    return false;
}

} // namespace quvdirect
