#include "quvdirect/core/DirectCommand.h"

namespace quvdirect {

namespace {

const char *const LevelPrefixes[DirectCommand::LastChannel] = {
    "CH1:SetLevel:", "CH2:SetLevel:", "CH3:SetLevel:", "CH4:SetLevel:", "CH5:SetLevel:",
};

using C = CommandColumn;

const std::array<FixedCommand, DirectCommand::FixedCount> FixedCommands = {{
    {1, C::Lauter, "CH1:Dim:1"},
    {1, C::Leiser, "CH1:Dim:2"},
    {1, C::Stopp, "CH1:Dim:0"},
    {1, C::Ein, "CH1:SwitchCh:On"},
    {1, C::Aus, "CH1:SwitchCh:Off"},
    {1, C::AutoEin, "CH1:Automatik:On"},
    {1, C::AutoAus, "CH1:Automatik:Off"},
    {1, C::PrioMaster, "CH1:Prio:On"},
    {1, C::PrioSub, "CH1:Prio:Off"},

    {2, C::Lauter, "CH2:Dim:1"},
    {2, C::Leiser, "CH2:Dim:2"},
    {2, C::Stopp, "CH2:Dim:0"},
    {2, C::Ein, "CH2:SwitchCh:On"},
    {2, C::Aus, "CH2:SwitchCh:Off"},
    {2, C::AutoEin, "CH2:Automatik:On"},
    {2, C::AutoAus, "CH2:Automatik:Off"},
    {2, C::PrioMaster, "CH2:Prio:On"},
    {2, C::PrioSub, "CH2:Prio:Off"},

    {3, C::Lauter, "CH3:Dim:1"},
    {3, C::Leiser, "CH3:Dim:2"},
    {3, C::Stopp, "CH3:Dim:0"},
    {3, C::Ein, "CH3:SwitchCh:On"},
    {3, C::Aus, "CH3:SwitchCh:Off"},
    {3, C::AutoEin, "CH3:Automatik:On"},
    {3, C::AutoAus, "CH3:Automatik:Off"},
    {3, C::PrioMaster, "CH3:Prio:On"},
    {3, C::PrioSub, "CH3:Prio:Off"},

    {4, C::Lauter, "CH4:Dim:1"},
    {4, C::Leiser, "CH4:Dim:2"},
    {4, C::Stopp, "CH4:Dim:0"},
    {4, C::Ein, "CH4:SwitchCh:On"},
    {4, C::Aus, "CH4:SwitchCh:Off"},
    {4, C::AutoEin, "CH4:Automatik:On"},
    {4, C::AutoAus, "CH4:Automatik:Off"},
    {4, C::PrioMaster, "CH4:Prio:On"},
    {4, C::PrioSub, "CH4:Prio:Off"},

    {5, C::Ein, "CH5:SwitchCh:On"},
    {5, C::Aus, "CH5:SwitchCh:Off"},
    {5, C::AutoEin, "CH5:Automatik:On"},
    {5, C::AutoAus, "CH5:Automatik:Off"},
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
    if (digits.isEmpty() || digits.size() > 3)
        return false;
    int value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    if (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        return false;
    return value <= DirectCommand::MaxLevel;
}

} // namespace

const std::array<FixedCommand, DirectCommand::FixedCount> &DirectCommand::fixedCommands()
{
    return FixedCommands;
}

QString DirectCommand::fixed(int channel, CommandColumn column)
{
    for (const FixedCommand &c : FixedCommands)
        if (c.channel == channel && c.column == column)
            return QString::fromLatin1(c.text);
    return QString();
}

QString DirectCommand::levelPrefix(int channel)
{
    if (channel < FirstChannel || channel > LastChannel)
        return QString();
    return QString::fromLatin1(LevelPrefixes[channel - FirstChannel]);
}

QString DirectCommand::level(int channel, int level)
{
    return levelPrefix(channel) + QString::number(level);
}

bool DirectCommand::isValid(QStringView text)
{
    for (const FixedCommand &c : FixedCommands)
        if (text == QLatin1String(c.text))
            return true;
    for (const char *prefix : LevelPrefixes) {
        const QLatin1String p(prefix);
        if (text.startsWith(p))
            return isLevelText(text.mid(p.size()));
    }
    return false;
}

} // namespace quvdirect
