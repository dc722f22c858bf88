#pragma once

#include "quvctl/commands/CommandTable.h"
#include "terrava/core/ConfigImage.h"
#include "tests/support/ScriptedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace quvctltest {

// What one command line gave.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Runs quvctl in-process. The interfaces a search may go out through come from the test,
// never from the machine. With progress, err is a terminal, one that takes escape codes
// unless told otherwise.
Result runCli(const QStringList &args, bool progress = false,
              const quvctl::InterfaceSource &interfaces = {}, bool escapes = true);

using quvtest::ScriptedDevice;

// The hidden test options for a tool endpoint on a free port talking to that device.
QStringList linkArgs(const ScriptedDevice &device, int timeoutMs);

// A configuration reply as a device sends it: the keyword, then the image at offset 16.
QByteArray downloadReply(const terrava::ConfigImage &image);

// The image the window writes at start-up, with a few fields changed so that a misplaced
// byte cannot go unnoticed.
terrava::ConfigImage sampleImage();

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace quvctltest
