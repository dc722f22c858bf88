#include "tests/support/FileSystemFaults.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace quvtest {

namespace {
const char kFull[] = "full";
const char kReadOnly[] = "ro";

QString folderPath(const FileSystemFault &fault)
{
    return faultDir() + QLatin1Char('/') + QString::fromLatin1(fault.folder);
}

QString fillerPath(const FileSystemFault &fault)
{
    return folderPath(fault) + QStringLiteral("/filler");
}
} // namespace

QString faultDir()
{
    return qEnvironmentVariable("QUV_FAULT_DIR");
}

QString FileSystemFault::make(const QString &fileName, const QByteArray &old) const
{
    const QString dir = folderPath(*this);
    const QString target = dir + QLatin1Char('/') + fileName;
    if (!QDir().mkpath(dir))
        return QString();
    {
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size())
            return QString();
    }
    if (qstrcmp(folder, kFull) == 0) {
        // Fill the rest of the file system (64 KiB): at most 1000 blocks of 512 bytes.
        QFile filler(fillerPath(*this));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return QString();
        const QByteArray block(512, 'f');
        for (int i = 0; i < 1000 && filler.write(block) == block.size(); ++i) {
        }
    } else {
        const QString bind = QStringLiteral("mount --bind '%1' '%1' && mount -o remount,bind,ro '%1'").arg(dir);
        if (std::system(qPrintable(bind)) != 0)
            return QString();
    }
    return target;
}

void FileSystemFault::clear() const
{
    if (qstrcmp(folder, kFull) == 0) {
        QFile::remove(fillerPath(*this));
    } else {
        const QString unbind = QStringLiteral("umount '%1' 2>/dev/null").arg(folderPath(*this));
        [[maybe_unused]] const int ignored = std::system(qPrintable(unbind));
    }
}

const std::vector<FileSystemFault> &fileSystemFaults()
{
    static const std::vector<FileSystemFault> faults = {
        {"full file system", kFull},
        {"read-only file system", kReadOnly},
    };
    return faults;
}

} // namespace quvtest
