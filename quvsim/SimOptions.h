#pragma once

#include "quvsim/Faults.h"
#include "quvsim/SimDevice.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quvsim {

// Everything one simulator run is told on its command line.
struct SimOptions {
    std::vector<DeviceIdentity> devices;
    quint16 port = 5044;        // device port: search, configuration, firmware
    quint16 directPort = 5047;  // text commands
    bool wildcard = true;       // also listen on 0.0.0.0 so that broadcasts arrive
    int searchSpreadMs = 0;     // spread the search responses of many devices over this time
    QString logPath;
    QString stateDir;
    QString readyFile;
    bool printAddresses = false;
    FaultPlan faults;
};

enum class ParseOutcome { Run, Help, Error };

// Reads the command line (arguments[0] is the program). On Error, error holds a message
// for the user.
ParseOutcome parseOptions(const QStringList &arguments, SimOptions &options, QString *error);

QString helpText();

// Every local address the run binds: the devices' and those of --answer-from.
std::vector<QHostAddress> boundAddresses(const SimOptions &options);

} // namespace quvsim
