#pragma once

#include "quvctl/Console.h"
#include "quvctl/Search.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace quvctl {

// The interfaces "search --all-interfaces" sends to; broadcastInterfaces() in the program.
using InterfaceSource = std::function<std::vector<SearchInterface>()>;

// Runs one command line (the arguments after the program name) and returns its exit code.
int run(const QStringList &args, Console &console, const InterfaceSource &interfaces = broadcastInterfaces);

} // namespace quvctl
