#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace quvdirect {

// The command columns of the console, in their order on screen: dim louder, dim softer,
// stop dimming, switch on, switch off, automatic mode on and off, priority master and sub.
enum class CommandColumn { Louder, Softer, StopDimming, SwitchOn, SwitchOff, AutoOn, AutoOff, PrioMaster, PrioSub };

struct FixedCommand {
    int channel;
    CommandColumn column;
    const char *text;
};

// The text commands the device takes on its direct control port: per channel a level
// command (prefix and the level in plain decimal) and the fixed texts of the buttons.
// Channel 5 has no "Dim" commands.
class DirectCommand {
public:
    static constexpr int kFirstChannel = 1;
    static constexpr int kLastChannel = 5;
    static constexpr int kMaxLevel = 255; // levels run from 0
    static constexpr int kFixedCount = 42;

    static const std::array<FixedCommand, kFixedCount> &fixedCommands();

    // The fixed text of a channel's column; empty when the channel has no such command.
    static QString fixed(int channel, CommandColumn column);

    // "CH1:SetLevel:" to "CH5:SetLevel:"; empty for a channel outside 1 to 5.
    static QString levelPrefix(int channel);
    // The prefix followed by the level without sign and leading zeros.
    static QString level(int channel, int level);

    // True when the text is one of the 42 fixed texts or a level command with a level
    // from 0 to 255 written as the console writes it.
    static bool isValid(QStringView text);
};

} // namespace quvdirect
