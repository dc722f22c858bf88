#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

namespace quvsim {

// The verbs of a text command on the direct control port.
enum class Verb { SetLevel, Dim, SwitchCh, Automatik, Prio };

// Dimming direction as "Dim" sets it: 1 louder, 2 softer, 0 stop.
enum class Dimming { Stop = 0, Up = 1, Down = 2 };

// One parsed command: channel 1..5 (5 is the master), the verb and its value
// (the level for SetLevel, the Dimming code for Dim, 1/0 for On/Off).
struct DirectCommand {
    int channel = 0;
    Verb verb = Verb::SetLevel;
    int value = 0;
};

// Reads "CH<1..5>:<verb>:<argument>" exactly as the console writes it: exact letter case,
// no blanks, no terminator, 9 to 17 bytes; SetLevel takes 0..255 in plain decimal without
// sign or leading zeros, Dim only on channels 1..4. Anything else gives no value and, when
// asked, the reason.
std::optional<DirectCommand> parseDirectCommand(QByteArrayView text, QString *reason = nullptr);

struct ChannelState {
    int level = 0;
    bool on = false;
    bool automatic = false;
    bool priorityMaster = false;
    Dimming dimming = Dimming::Stop;
};

inline constexpr int kChannelCount = 5;
using ChannelStates = std::array<ChannelState, kChannelCount>;

// Applies an accepted command to the channel it names.
void applyDirectCommand(ChannelStates &channels, const DirectCommand &command);

const char *verbName(Verb verb);
const char *dimmingName(Dimming dimming);

} // namespace quvsim
