#include "tests/quvctl/BackupFolders.h"

#include "common/SafeWrite.h"

#include <QDir>
#include <QProcess>

namespace quvctltest {

terrava::ConfigImage configWith(const std::function<void(terrava::WindowValues &)> &change)
{
    terrava::WindowValues v = terrava::throughFields(terrava::startupWindowValues());
    change(v);
    return terrava::encodeImage(terrava::throughFields(v));
}

void writeBackupFolder(const QString &folder, const std::vector<SavedUnit> &units)
{
    QDir().mkpath(folder);
    std::vector<site::ManifestEntry> entries;
    for (const SavedUnit &u : units) {
        site::ManifestEntry e;
        e.address = QHostAddress(u.address);
        e.text1 = u.text1;
        e.text2 = u.text2;
        e.ok = u.image.has_value();
        if (e.ok) {
            const QByteArray bytes = u.image->toByteArray();
            e.file = site::backupFileName(e.address);
            e.size = bytes.size();
            e.sha256 = site::sha256Hex(bytes);
            e.time = QDateTime(QDate(2027, 1, 4), QTime(10, 15, 7), Qt::UTC);
            quv::writeFileSafely(QDir(folder).filePath(e.file), bytes);
        } else {
            e.error = u.error;
        }
        entries.push_back(e);
    }
    quv::writeFileSafely(QDir(folder).filePath(QLatin1String(site::kManifestName)), site::manifestJson(entries));
}

QString programOutput(const QString &program, const QStringList &args, bool *ok)
{
    QProcess process;
    process.start(program, args);
    constexpr int kWaitMs = 30000;
    const bool finished = process.waitForStarted(kWaitMs) && process.waitForFinished(kWaitMs);
    if (!finished)
        process.kill();
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return *ok ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

} // namespace quvctltest
