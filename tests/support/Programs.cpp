#include "tests/support/Programs.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace quvtest {

Outcome runProgram(const QString &program, const QStringList &args, int timeoutMs, const QString &launcher)
{
    QProcess p;
    if (launcher.isEmpty())
        p.start(program, args);
    else
        p.start(launcher, QStringList{program} + args);
    Outcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString() << " did not end";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (!launcher.isEmpty()) {
        r.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        r.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return r;
}

Outcome runQuvctl(const QString &buildPath, const QStringList &args, int timeoutMs)
{
    return runProgram(qEnvironmentVariable("QUV_QUVCTL", buildPath), args, timeoutMs,
                      qEnvironmentVariable("QUV_QUVCTL_LAUNCHER"));
}

} // namespace quvtest
