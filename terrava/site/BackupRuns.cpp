#include "terrava/site/BackupRuns.h"

#include "devicelink/UnitIdentity.h"

#include "terrava/site/FolderError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace site {

namespace {

const QString kRunFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

// A run's name: its start, and the number of a later run in the same second (1 for none).
struct RunName {
    QDateTime start;
    int number = 0;
};

RunName parseRunName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})(?:_([1-9]\\d{0,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {};
    RunName run;
    run.start = QDateTime::fromString(match.captured(1), kRunFormat);
    run.number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    if (!run.start.isValid() || run.number < 1)
        return {};
    return run;
}

} // namespace

QString createRunFolder(const QString &dir, const QDateTime &now)
{
    const QString base = now.toLocalTime().toString(kRunFormat);
    QDir parent(dir);
    // mkdir fails for a folder that exists: of two runs started at once, each gets its own.
    constexpr int kMaxRunsPerSecond = 1000;
    for (int number = 1; number <= kMaxRunsPerSecond; ++number) {
        const QString name = number == 1 ? base : QStringLiteral("%1_%2").arg(base).arg(number);
        if (parent.exists(name))
            continue;
        if (parent.mkdir(name))
            return parent.filePath(name);
        if (!parent.exists(name))
            throw FolderError(QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(parent.filePath(name)));
    }
    throw FolderError(QStringLiteral("%1: schon %2 Sicherungen in dieser Sekunde").arg(dir).arg(kMaxRunsPerSecond));
}

QString nextRunFolder(const QString &dir, const QDateTime &now)
{
    if (!QDir().mkpath(dir))
        throw FolderError(QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dir));
    return backupRuns(dir).isEmpty() ? dir : createRunFolder(dir, now);
}

QStringList backupRuns(const QString &dir)
{
    QStringList runs;
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (parseRunName(name).start.isValid())
            runs << name;
    std::sort(runs.begin(), runs.end(), [](const QString &a, const QString &b) {
        const RunName ra = parseRunName(a);
        const RunName rb = parseRunName(b);
        // By the name's digits, not the clock: an hour repeated when the clocks go back
        // sorts as it was written.
        const QString da = a.left(kRunFormat.size());
        const QString db = b.left(kRunFormat.size());
        return da != db ? da < db : ra.number < rb.number;
    });
    return runs;
}

QDateTime runStart(const QString &runName)
{
    return parseRunName(runName).start;
}

QString resolveBackupFolder(const QString &argument)
{
    QString dir = argument;
    QString run;
    const qsizetype at = argument.lastIndexOf(QLatin1Char('@'));
    if (!QFileInfo::exists(argument) && at > 0) {
        dir = argument.left(at);
        run = argument.mid(at + 1);
    }
    const QStringList runs = backupRuns(dir);
    if (!run.isEmpty()) {
        if (runs.contains(run))
            return QDir(dir).filePath(run);
        throw FolderError(runs.isEmpty()
                                    ? QStringLiteral("%1: keine datierte Sicherung %2; das Verzeichnis hat keine").arg(dir, run)
                                    : QStringLiteral("%1: keine datierte Sicherung %2; vorhanden: %3")
                                          .arg(dir, run, runs.join(QStringLiteral(", "))));
    }
    return runs.isEmpty() ? argument : QDir(dir).filePath(runs.last());
}

bool sameUnitAcrossRuns(const ManifestEntry &earlier, const ManifestEntry &later)
{
    return devicelink::checkIdentity(earlier, later).same();
}

} // namespace site
