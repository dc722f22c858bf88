#pragma once

#include "quvctl/CommandContext.h"

#include <QStringList>

namespace quvctl {

// Runs one command line (the arguments after the program name) and returns its exit code.
int run(const QStringList &args, Console &console, const InterfaceSource &interfaces = devicelink::systemInterfaces);

// The commands, each in a file of its own, in the order of the overview.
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

// Whether a command line needs a QGuiApplication (the report's PDF needs the system's fonts).
bool needsGuiApplication(const QStringList &args);
Command etsCommand();
Command checkCommand();

} // namespace quvctl
