#pragma once

#include "devicelink/DeviceLink.h"
#include "quvctl/CommandArguments.h"
#include "quvctl/Console.h"
#include "quvctl/DeviceAddress.h"
#include "quvctl/Failure.h"
#include "devicelink/jobs/LinkOptions.h"
#include "quvctl/Search.h"

#include <QCommandLineOption>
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

// A command: its name, its help and the options it takes besides -h/--help.
struct Command {
    QString name;
    QString help;
    QList<QCommandLineOption> options;
    int (*run)(const CommandContext &context);
};

inline constexpr int kMaxIntervalMs = 600000;

// The pieces the help texts end with: the exit codes, what an address may be, and the
// options for tests.
QString exitCodesHelp();
QString addressHelp();
QString testOptionsHelp();

// --timeout, --port and --device-port; -o/--output.
QList<QCommandLineOption> linkOptionList();
QCommandLineOption outputOption();
// --all-interfaces (the default, still accepted) and --interface NAME|ADDRESS (repeatable)
// of a command that searches, and their help lines.
QList<QCommandLineOption> searchOptionList();
QString searchOptionsHelp();
// The paragraph of backup, restore and flash --all on a silent unit in another network.
QString foreignUnitHelp();

// A usage Failure "falscher Aufruf; USAGE" unless there are from min to max positionals
// (max < 0: no limit).
void requirePositionals(const CommandArguments &args, qsizetype min, qsizetype max, const QString &usage);
// The -o file; a usage Failure when it is missing.
QString requireOutput(const CommandArguments &args, const QString &usage);
// The link options of a command that takes --timeout, --port and --device-port, and
// --broadcast where it searches. Its endpoints share one route table: what a search
// routes holds for the command's exchanges after it.
LinkOptions linkOptions(const CommandArguments &args, int defaultIntervalMs, bool takesBroadcast = false);
// --parallel: from 1 to kMaxParallel, 1 when not given.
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
