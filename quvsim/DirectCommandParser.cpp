#include "quvsim/DirectCommandParser.h"

namespace quvsim {

namespace {

constexpr qsizetype kShortest = 9;  // "CH1:Dim:0"
constexpr qsizetype kLongest = 17;  // "CH1:Automatik:Off"

std::optional<DirectCommand> fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return std::nullopt;
}

std::optional<int> onOff(QByteArrayView argument)
{
    if (argument == QByteArrayView("On"))
        return 1;
    if (argument == QByteArrayView("Off"))
        return 0;
    return std::nullopt;
}

// Plain decimal 0..255: no sign, no leading zero except "0" itself.
std::optional<int> level(QByteArrayView argument)
{
    if (argument.isEmpty() || argument.size() > 3)
        return std::nullopt;
    if (argument.size() > 1 && argument[0] == '0')
        return std::nullopt;
    int value = 0;
    for (const char c : argument) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<DirectCommand> parseDirectCommand(QByteArrayView text, QString *reason)
{
    if (text.size() < kShortest || text.size() > kLongest)
        return fail(reason, QStringLiteral("length %1 outside 9..17").arg(text.size()));
    if (!text.startsWith(QByteArrayView("CH")) || text[2] < '1' || text[2] > '5' || text[3] != ':')
        return fail(reason, QStringLiteral("does not begin with CH1: to CH5:"));
    DirectCommand command;
    command.channel = text[2] - '0';

    const QByteArrayView rest = text.sliced(4);
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0)
        return fail(reason, QStringLiteral("no argument"));
    const QByteArrayView verb = rest.first(colon);
    const QByteArrayView argument = rest.sliced(colon + 1);

    if (verb == QByteArrayView("SetLevel")) {
        const auto value = level(argument);
        if (!value)
            return fail(reason, QStringLiteral("level is not 0..255 in plain decimal"));
        command.verb = Verb::SetLevel;
        command.value = *value;
        return command;
    }
    if (verb == QByteArrayView("Dim")) {
        if (command.channel > 4)
            return fail(reason, QStringLiteral("Dim is for channels 1 to 4"));
        if (argument.size() != 1 || argument[0] < '0' || argument[0] > '2')
            return fail(reason, QStringLiteral("Dim takes 0, 1 or 2"));
        command.verb = Verb::Dim;
        command.value = argument[0] - '0';
        return command;
    }
    Verb named;
    if (verb == QByteArrayView("SwitchCh"))
        named = Verb::SwitchCh;
    else if (verb == QByteArrayView("Automatik"))
        named = Verb::Automatik;
    else if (verb == QByteArrayView("Prio"))
        named = Verb::Prio;
    else
        return fail(reason, QStringLiteral("unknown verb"));
    const auto value = onOff(argument);
    if (!value)
        return fail(reason, QStringLiteral("argument is not On or Off"));
    command.verb = named;
    command.value = *value;
    return command;
}

void applyDirectCommand(ChannelStates &channels, const DirectCommand &command)
{
    ChannelState &channel = channels[size_t(command.channel - 1)];
    switch (command.verb) {
    case Verb::SetLevel:
        channel.level = command.value;
        break;
    case Verb::Dim:
        channel.dimming = Dimming(command.value);
        break;
    case Verb::SwitchCh:
        channel.on = command.value != 0;
        break;
    case Verb::Automatik:
        channel.automatic = command.value != 0;
        break;
    case Verb::Prio:
        channel.priorityMaster = command.value != 0;
        break;
    }
}

const char *verbName(Verb verb)
{
    switch (verb) {
    case Verb::SetLevel: return "SetLevel";
    case Verb::Dim: return "Dim";
    case Verb::SwitchCh: return "SwitchCh";
    case Verb::Automatik: return "Automatik";
    case Verb::Prio: return "Prio";
    }
    return "";
}

const char *dimmingName(Dimming dimming)
{
    switch (dimming) {
    case Dimming::Stop: return "stop";
    case Dimming::Up: return "up";
    case Dimming::Down: return "down";
    }
    return "";
}

} // namespace quvsim
