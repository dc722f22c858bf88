#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "quvctl/CommandArguments.h"
#include "quvctl/Console.h"
#include "quvctl/DeviceAddress.h"
#include "quvctl/Failure.h"
#include "devicelink/jobs/LinkOptions.h"
#include "quvctl/Search.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// What every command shares: the context it runs in, its entry in the command table, the
// texts its help ends with and the readers of its options.

namespace quvctl {

using devicelink::LinkOptions;

// The interfaces a search may go out through: devicelink::systemInterfaces() in the
// program, a table in tests.
using InterfaceSource = devicelink::InterfaceSource;

// What a command runs with: its arguments, read with its options, where it writes, and
// the interfaces a search may go out through.
struct CommandContext {
    const CommandArguments &args;
    Console &console;
    const InterfaceSource &interfaces;
};

// What a command reaches besides its arguments: its exit codes follow from it.
enum Reach : unsigned {
    ReachesFiles = 1,   // reads or writes files: exit code 3
    ReachesDevices = 2, // sends to devices: exit codes 1 (a device failed or none found) and 4
};

// A command as the table holds it: its name, its usage (the forms after "quvctl NAME", the
// first one for the overview), its purpose in one sentence, an example, its options besides
// -h/--help, what the help says after them, what it reaches, the meaning of exit code 1
// where it has one of its own (diff, check, history), and the function that runs it. The
// help, the overview and the manual page are made from these fields (CommandTable.h).
struct Command {
    QString name;
    QStringList usage;
    QString purpose;
    QString example;
    QList<OptionRow> options;
    QString details;
    unsigned reach;
    QString ownFailure;
    int (*run)(const CommandContext &context);
};

inline constexpr int kMaxIntervalMs = 600000;

// A paragraph on what an address may be, for every command that takes one.
QString addressHelp();

// The rows of the options several commands share. --timeout with its help line and
// default; --port and --device-port, listed under the heading for tests.
OptionRow timeoutRow(const QString &help, int defaultMs);
QList<OptionRow> testPortRows(int devicePort);
// -o/--output with its help line.
OptionRow outputRow(const QString &help);
// --interface NAME|ADDRESS (repeatable) and --all-interfaces (the default, still accepted)
// of a command that searches.
QList<OptionRow> searchRows(const QString &heading = QString());
// The heading the options for tests are listed under.
QString testHeading();
// The paragraph of backup, restore and flash --all on a silent unit in another network.
QString foreignUnitHelp();

// A usage Failure "falscher Aufruf; USAGE" unless there are from min to max positionals
// (max < 0: no limit).
void requirePositionals(const CommandArguments &args, qsizetype min, qsizetype max);
// The -o file; a usage Failure when it is missing.
QString requireOutput(const CommandArguments &args);
// The link options of a command that takes --timeout, --port and --device-port, and
// --broadcast where it searches. Its endpoints share one route table: what a search
// routes holds for the command's exchanges after it.
LinkOptions linkOptions(const CommandArguments &args, int defaultIntervalMs, bool takesBroadcast = false);
// --parallel N with its help line; its value from 1 to kMaxParallel, 1 when not given.
OptionRow parallelRow(const QString &help);
int parallelOption(const CommandArguments &args);

// A failure named with the device or the file it concerns.
Failure forDevice(const DeviceAddress &device, const Failure &failure);
Failure forFile(const QString &fileName, const Failure &failure);

// "Hinweis: TEXT" on the error stream.
void note(Console &console, const QString &text);

// "N von M Geräten DONE": the closing line of a batch.
void batchSummary(Console &console, qsizetype total, qsizetype failed, const QString &doneText);

// "12.3 s".
QString seconds(qint64 ms);

} // namespace quvctl
