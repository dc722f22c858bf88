#include "quvsim/SimOptions.h"

#include "common/Cp1252.h"
#include "common/DottedQuad.h"
#include "common/OptionParser.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace quvsim {

namespace {

constexpr int kMaxDevices = 10000;
constexpr int kMaxSpreadMs = 60000;
constexpr int kMaxBlockTimeMs = 60000;
const char kFirstDefault[] = "192.168.1.250";

// The constant false lets a checking function store its message and leave in one statement. A null
// error pointer just loses the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A device address must be a plain unicast IPv4 address.
bool usableDeviceAddress(const QHostAddress &a)
{
    // toIPv4Address gives 0 for an address that is not IPv4, so the zero test refuses those
    // together with 0.0.0.0. Loopback addresses pass.
    const quint32 v = a.toIPv4Address();
    return v != 0 && v != 0xFFFFFFFFu && !a.isMulticast();
}

bool parseDevice(const QString &text, DeviceIdentity &device, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > 3)
        return fail(error, QStringLiteral("--device %1: at most ADDR,name,version").arg(text));
    const auto address = quv::parseDottedQuad(parts[0]);
    if (!address || !usableDeviceAddress(*address))
        return fail(error, QStringLiteral("--device %1: '%2' is not a unicast IPv4 address").arg(text, parts[0]));
    device.address = *address;
    if (parts.size() > 1)
        device.name = quv::toCp1252(parts[1]);
    if (parts.size() > 2)
        device.version = quv::toCp1252(parts[2]);
    // The length is measured after conversion, in bytes as they will stand in the image. 39 bytes
    // and a terminating zero fill the 40-byte name field exactly.
    if (device.name.size() > 39)
        return fail(error, QStringLiteral("--device %1: the name holds at most 39 characters").arg(text));
    if (device.version.size() > kResponseText2Max)
        return fail(error, QStringLiteral("--device %1: the version holds at most %2 characters").arg(text).arg(kResponseText2Max));
    return true;
}

// The next address whose last group is neither 0 nor 255, so that no device sits on a
// network or broadcast address of a /24.
quint64 nextHost(quint64 v)
{
    do {
        ++v;
    } while ((v & 0xFF) == 0 || (v & 0xFF) == 0xFF);
    return v;
}

// The switch has no default case, so a compiler can warn when a new kind is added without a text.
// Other leaves the switch and gets the general message.
QString problemText(const quv::OptionProblem &problem)
{
    switch (problem.kind) {
    case quv::OptionProblem::UnknownOption:
        return QStringLiteral("%1: no such option").arg(problem.argument);
    case quv::OptionProblem::MissingValue:
        return QStringLiteral("%1: the option needs a value").arg(problem.argument);
    case quv::OptionProblem::UnexpectedValue:
        return QStringLiteral("%1: the option takes no value").arg(problem.argument);
    case quv::OptionProblem::Other:
        break;
    }
    return QStringLiteral("the options cannot be read");
}

} // namespace

QString helpText()
{
    return QStringLiteral(
        "Usage: quvsim [options]\n"
        "Plays one or more Quv4 devices on the network: answers the search, the configuration\n"
        "upload and download and the firmware transfer on the device port (5044), and takes the\n"
        "text commands on the direct port (5047). Every reply leaves from the device's own\n"
        "address and the device port. An uploaded configuration replaces the device's image\n"
        "(its name then shows in the search) but the device keeps its address. Linux first:\n"
        "signals and the open-file limit are POSIX. To try a tool against it in a private\n"
        "network: scripts/netns/run.sh [quvsim options] -- TOOL.\n"
        "\n"
        "Devices (the addresses must exist on a local interface):\n"
        "  --device ADDR[,NAME[,VERSION]]  one device; repeat for more. NAME (at most 39\n"
        "                                  characters) is the first text of the search response\n"
        "                                  and the name in the configuration, VERSION the second\n"
        "                                  text. Defaults: 4_fold_Quv, V1.00.\n"
        "  --devices N                     N devices (1 to 10000) from --first-address on,\n"
        "                                  skipping addresses ending in .0 and .255.\n"
        "  --first-address A.B.C.D         first of --devices (default 192.168.1.250).\n"
        "  Without either: one device at 192.168.1.250.\n"
        "\n"
        "Network:\n"
        "  --port P                        device port (default 5044).\n"
        "  --direct-port P                 direct command port (default 5047).\n"
        "  --no-wildcard                   bind only the devices' addresses; broadcasts are then\n"
        "                                  not received (for runs on loopback addresses).\n"
        "  --search-spread MS              spread the search responses of the devices evenly\n"
        "                                  over MS milliseconds (many devices, small buffers).\n"
        "\n"
        "Timing:\n"
        "  --block-time MS[@ADDR]          take MS milliseconds (0 to 60000) to store each\n"
        "                                  firmware block before acknowledging it, as a real\n"
        "                                  unit does; @ADDR only that device (it wins over a\n"
        "                                  value for all). Other datagrams and devices are\n"
        "                                  served meanwhile. Repeat for more devices.\n"
        "\n"
        "Firmware:\n"
        "  --version-after-update VERSION  after a complete firmware update (UPD_START taken) the\n"
        "                                  device answers the search with VERSION as its second\n"
        "                                  text, as a unit running its new firmware does.\n"
        "\n"
        "Output:\n"
        "  --log FILE                      one JSON object per line and datagram: time, device,\n"
        "                                  port, direction, peer, keyword, length, outcome,\n"
        "                                  detail. FILE - is standard output.\n"
        "  --state-dir DIR                 per device DIR/ADDR/config.bin (the 218-byte image),\n"
        "                                  firmware.bin (the last complete firmware payload) and\n"
        "                                  state.json (channels, counters); written at start, on\n"
        "                                  every change, on SIGUSR1 and at exit.\n"
        "  --ready-file FILE               written once every socket is bound.\n"
        "  --print-addresses               print every address the run would bind, one a line,\n"
        "                                  and exit.\n"
        "\n"
        "Faults. SEL is KEYWORD[#N][@ADDR]: a reply keyword (QUV_SEARCH_RESPONSE,\n"
        "QUV_UPLOAD_READY, QUV_UPLOAD_ACK, QUV_DOWNLOAD_ACK, UPD_SEARCH_RESPONSE,\n"
        "UPD_UPLOAD_READY, UPD_UPLOAD_ACK) or * for all; #N only its Nth occurrence per device;\n"
        "@ADDR only that device. Each option may be repeated.\n"
        "  --drop SEL                      never send the reply.\n"
        "  --duplicate SEL[=MS]            send the reply twice, the copy MS milliseconds\n"
        "                                  after it (default 0: at once).\n"
        "  --delay SEL=MS                  send the reply MS milliseconds later.\n"
        "  --answer-from SEL=A.B.C.D       send the reply from another local address.\n"
        "  --truncate SEL=BYTES            send only the first BYTES bytes (e.g. of\n"
        "                                  QUV_DOWNLOAD_ACK).\n"
        "  --oversize SEL[=BYTES]          pad the reply with zeros to BYTES (default 9000).\n"
        "  --never-answer                  send no reply at all (same as --drop '*').\n"
        "\n"
        "  -h, --help                      this text.\n"
        "\n"
        "SIGINT and SIGTERM end the run cleanly (state written); SIGUSR1 writes the state.\n"
        "Exit status: 0 after a signal, 1 when a socket or file cannot be opened, 2 for bad\n"
        "options.\n");
}

ParseOutcome parseOptions(const QStringList &arguments, SimOptions &options, QString *error)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("addr"));
    const QCommandLineOption devices(QStringLiteral("devices"), QString(), QStringLiteral("n"));
    const QCommandLineOption first(QStringLiteral("first-address"), QString(), QStringLiteral("addr"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("p"));
    const QCommandLineOption directPort(QStringLiteral("direct-port"), QString(), QStringLiteral("p"));
    const QCommandLineOption noWildcard(QStringLiteral("no-wildcard"));
    const QCommandLineOption spread(QStringLiteral("search-spread"), QString(), QStringLiteral("ms"));
    const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption stateDir(QStringLiteral("state-dir"), QString(), QStringLiteral("dir"));
    const QCommandLineOption ready(QStringLiteral("ready-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption print(QStringLiteral("print-addresses"));
    const QCommandLineOption drop(QStringLiteral("drop"), QString(), QStringLiteral("sel"));
    const QCommandLineOption duplicate(QStringLiteral("duplicate"), QString(), QStringLiteral("sel"));
    const QCommandLineOption delay(QStringLiteral("delay"), QString(), QStringLiteral("sel"));
    const QCommandLineOption answerFrom(QStringLiteral("answer-from"), QString(), QStringLiteral("sel"));
    const QCommandLineOption truncate(QStringLiteral("truncate"), QString(), QStringLiteral("sel"));
    const QCommandLineOption oversize(QStringLiteral("oversize"), QString(), QStringLiteral("sel"));
    const QCommandLineOption neverAnswer(QStringLiteral("never-answer"));
    const QCommandLineOption blockTime(QStringLiteral("block-time"), QString(), QStringLiteral("ms"));
    const QCommandLineOption versionAfterUpdate(QStringLiteral("version-after-update"), QString(), QStringLiteral("version"));
    quv::OptionParser parser({help, device, devices, first, port, directPort, noWildcard, spread, log, stateDir, ready,
                              print, drop, duplicate, delay, answerFrom, truncate, oversize, neverAnswer, blockTime,
                              versionAfterUpdate});

    auto error_ = [&](const QString &text) {
        fail(error, text);
        return ParseOutcome::Error;
    };

    if (const std::optional<quv::OptionProblem> problem = parser.parse(arguments))
        return error_(problemText(*problem));
    if (parser.isSet(help))
        return ParseOutcome::Help;
    if (!parser.positionalArguments().isEmpty())
        return error_(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    options = SimOptions();
    QString why;
    for (const QString &text : parser.values(device)) {
        DeviceIdentity id;
        if (!parseDevice(text, id, &why))
            return error_(why);
        options.devices.push_back(id);
    }
    if (parser.isSet(devices) || parser.isSet(first) || options.devices.empty()) {
        int count = 1;
        if (parser.isSet(devices)) {
            const auto n = optionNumber(parser.value(devices), 1, kMaxDevices);
            if (!n)
                return error_(QStringLiteral("--devices %1: a number from 1 to %2").arg(parser.value(devices)).arg(kMaxDevices));
            count = *n;
        }
        const QString firstText = parser.isSet(first) ? parser.value(first) : QLatin1String(kFirstDefault);
        const auto start = quv::parseDottedQuad(firstText);
        if (!start || !usableDeviceAddress(*start))
            return error_(QStringLiteral("--first-address %1: not a unicast IPv4 address").arg(firstText));
        quint64 v = start->toIPv4Address();
        for (int i = 0; i < count; ++i) {
            DeviceIdentity id;
            id.address = QHostAddress(quint32(v));
            if (v > 0xFFFFFFFEu || !usableDeviceAddress(id.address))
                return error_(QStringLiteral("--devices %1 from %2 runs past the address range").arg(count).arg(firstText));
            options.devices.push_back(id);
            v = nextHost(v);
        }
    }
    if (options.devices.size() > size_t(kMaxDevices))
        return error_(QStringLiteral("at most %1 devices").arg(kMaxDevices));
    QSet<quint32> seen;
    for (const DeviceIdentity &d : options.devices) {
        const quint32 v = d.address.toIPv4Address();
        if (seen.contains(v))
            return error_(QStringLiteral("the address %1 is given twice").arg(d.address.toString()));
        seen.insert(v);
    }

    if (parser.isSet(port)) {
        const auto p = optionNumber(parser.value(port), 1, 65535);
        if (!p)
            return error_(QStringLiteral("--port %1: a port from 1 to 65535").arg(parser.value(port)));
        options.port = quint16(*p);
    }
    if (parser.isSet(directPort)) {
        const auto p = optionNumber(parser.value(directPort), 1, 65535);
        if (!p)
            return error_(QStringLiteral("--direct-port %1: a port from 1 to 65535").arg(parser.value(directPort)));
        options.directPort = quint16(*p);
    }
    if (options.port == options.directPort)
        return error_(QStringLiteral("--port and --direct-port must differ"));
    if (parser.isSet(spread)) {
        const auto ms = optionNumber(parser.value(spread), 0, kMaxSpreadMs);
        if (!ms)
            return error_(QStringLiteral("--search-spread %1: milliseconds from 0 to %2").arg(parser.value(spread)).arg(kMaxSpreadMs));
        options.searchSpreadMs = *ms;
    }
    // A value for all first, then those for one device.
    QStringList blockTimes = parser.values(blockTime);
    std::stable_partition(blockTimes.begin(), blockTimes.end(),
                          [](const QString &text) { return !text.contains(QLatin1Char('@')); });
    for (const QString &text : blockTimes) {
        const qsizetype at = text.indexOf(QLatin1Char('@'));
        const auto ms = optionNumber(at < 0 ? text : text.left(at), 0, kMaxBlockTimeMs);
        if (!ms)
            return error_(QStringLiteral("--block-time %1: milliseconds from 0 to %2, then @ADDR for one device")
                              .arg(text)
                              .arg(kMaxBlockTimeMs));
        std::optional<QHostAddress> only;
        if (at >= 0) {
            only = quv::parseDottedQuad(text.mid(at + 1));
            if (!only)
                return error_(QStringLiteral("--block-time %1: '%2' is not an IPv4 address").arg(text, text.mid(at + 1)));
        }
        bool found = false;
        for (DeviceIdentity &d : options.devices) {
            if (!only || d.address.isEqual(*only)) {
                d.blockTimeMs = *ms;
                found = true;
            }
        }
        if (!found)
            return error_(QStringLiteral("--block-time %1: no device has the address %2").arg(text, only->toString()));
    }
    for (const QString &text : parser.values(versionAfterUpdate)) {
        const QByteArray version = quv::toCp1252(text);
        if (version.isEmpty() || version.size() > kResponseText2Max)
            return error_(QStringLiteral("--version-after-update %1: 1 to %2 characters").arg(text).arg(kResponseText2Max));
        for (DeviceIdentity &d : options.devices)
            d.versionAfterUpdate = version;
    }
    options.wildcard = !parser.isSet(noWildcard);
    options.logPath = parser.value(log);
    options.stateDir = parser.value(stateDir);
    options.readyFile = parser.value(ready);
    options.printAddresses = parser.isSet(print);

    const std::pair<const QCommandLineOption *, FaultRule::Kind> faultOptions[] = {
        {&drop, FaultRule::Kind::Drop},           {&duplicate, FaultRule::Kind::Duplicate},
        {&delay, FaultRule::Kind::Delay},         {&answerFrom, FaultRule::Kind::AnswerFrom},
        {&truncate, FaultRule::Kind::Truncate},   {&oversize, FaultRule::Kind::Oversize},
    };
    for (const auto &[option, kind] : faultOptions) {
        for (const QString &text : parser.values(*option)) {
            const auto rule = FaultRule::parse(kind, text, &why);
            if (!rule)
                return error_(why);
            if (rule->device
                && std::none_of(options.devices.begin(), options.devices.end(),
                                [&](const DeviceIdentity &d) { return d.address.isEqual(*rule->device); }))
                return error_(QStringLiteral("--%1 %2: no device has the address %3")
                                  .arg(option->names().first(), text, rule->device->toString()));
            if (kind == FaultRule::Kind::AnswerFrom && !usableDeviceAddress(rule->from))
                return error_(QStringLiteral("--answer-from %1: not a unicast IPv4 address").arg(text));
            options.faults.add(*rule);
        }
    }
    if (parser.isSet(neverAnswer))
        options.faults.add(*FaultRule::parse(FaultRule::Kind::Drop, QStringLiteral("*"), nullptr));
    return ParseOutcome::Run;
}

// Lists the devices in their order, then the answer-from addresses that are not yet in the list.
// Comparing with the growing list also removes repeats among the latter: a device at .250 and two
// rules that answer from .251 give two addresses. The devices themselves are not compared, since
// parseOptions has already refused duplicates.
std::vector<QHostAddress> boundAddresses(const SimOptions &options)
{
    std::vector<QHostAddress> out;
    for (const DeviceIdentity &d : options.devices)
        out.push_back(d.address);
    for (const QHostAddress &a : options.faults.answerFromAddresses()) {
        if (std::none_of(out.begin(), out.end(), [&](const QHostAddress &b) { return a.isEqual(b); }))
            out.push_back(a);
    }
    return out;
}

} // namespace quvsim
