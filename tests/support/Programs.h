#pragma once

#include <QString>
#include <QStringList>

namespace quvtest {

// What one run of a program gave.
struct Outcome {
    int code = -1; // -1 when it crashed or did not end
    QString out;
    QString err;
};

// Runs a program to its end, through the launcher where one is given (wine for a Windows
// build, whose CR LF line ends are read as LF). A program that does not end within the
// time is killed by its PID and the run is a test failure.
Outcome runProgram(const QString &program, const QStringList &args, int timeoutMs, const QString &launcher = {});

// This build's quvctl (the path given), or the one QUV_QUVCTL names, started through
// QUV_QUVCTL_LAUNCHER where set (the Windows build under Wine).
Outcome runQuvctl(const QString &buildPath, const QStringList &args, int timeoutMs = 20000);

} // namespace quvtest
