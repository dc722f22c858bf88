#pragma once

#include "quvctl/CommandContext.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace quvctl {

// Runs one command line (the arguments after the program name) and returns its exit code.
int run(const QStringList &args, Console &console, const InterfaceSource &interfaces = devicelink::systemInterfaces);

// The table of commands, in the order of the overview. The parser reads each command's
// options from its rows; its help, the overview and the manual page are made from the
// same entries.
const std::vector<Command> &commands();

// The exit codes a command can give, with their meaning: 0 and 2 always, 3 when it reaches
// files, 1 and 4 when it sends to devices, 1 also where the command gives it a meaning of
// its own.
std::vector<std::pair<int, QString>> exitCodes(const Command &command);
// Every exit code of the program, for the overview and the manual page.
std::vector<std::pair<int, QString>> allExitCodes();

// An option's help line with its default: "… (Vorgabe 2000)".
QString optionText(const OptionRow &row);
// The usage's FORM-th line: "quvctl get ADRESSE -o DATEI.quv [OPTIONEN]", OPTIONS standing
// for the options where the command takes any.
QString usageLine(const Command &command, qsizetype form, const QString &options = QStringLiteral("[OPTIONEN]"));
// The program in one line, for the overview and the manual page's NAME.
QString programSummary();

// "quvctl --help" and "quvctl NAME --help".
QString overviewHelp();
QString commandHelp(const Command &command);

// The manual page quvctl(1) in roff, made from the table.
QString manualPage(const QString &version, const QString &date);

// The commands, each in a file of its own.
Command searchCommand();
Command getCommand();
Command putCommand();
Command showCommand();
Command diffCommand();
Command exportCommand();
Command importCommand();
Command flashCommand();
Command backupCommand();
Command restoreCommand();
Command sendCommand();
Command reportCommand();
Command historyCommand();
Command etsCommand();
Command checkCommand();

// Whether a command line needs a QGuiApplication (the report's PDF needs the system's fonts).
bool needsGuiApplication(const QStringList &args);

} // namespace quvctl
