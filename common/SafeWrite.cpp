#include "common/SafeWrite.h"

#include "common/Error.h"
#include "common/FileErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quv {

namespace {

// A virus scanner, a backup or a sync client (OneDrive) may hold the old file for a moment
// just when it is to be replaced: the rename is tried again a few times before the save
// fails. About a second in all, so a window is never held for long.
constexpr int kReplaceAttempts = 5;
constexpr unsigned long kReplaceRetryMs = 200;

} // namespace

// Makes the rename in the folder durable. Windows has no handle on a folder to flush:
// there the rename is as durable as the file system makes it. A folder that cannot be
// opened for reading, or a file system that cannot flush folders (EINVAL on some network
// and FUSE file systems), is left as it is: the file itself is on the disk and in place.
// Only an input/output error is a failed save.
void syncFolderOf(const QString &fileName)
{
#ifndef Q_OS_WIN
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && error == EIO)
        throw Error(fileCreateErrorText(fileName, QStringLiteral("Verzeichnis lässt sich nicht auf die Platte schreiben")));
#else
    Q_UNUSED(fileName);
#endif
}

void writeFileSafely(const QString &fileName, const QByteArray &bytes)
{
    for (int attempt = 1;; ++attempt) {
        QSaveFile file(fileName);
        // Unbuffered, so a write that does not fit (a full disk) fails here where it is seen;
        // a buffered one can fail unnoticed inside commit() and still replace the old file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw Error(fileCreateErrorText(fileName, file.errorString()));
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw Error(fileCreateErrorText(fileName, reason));
        }
        if (file.commit())
            break;
        // commit() has removed the temporary file; only a refused replace is worth a retry.
        if (file.error() != QFileDevice::RenameError || attempt == kReplaceAttempts)
            throw Error(fileCreateErrorText(fileName, file.errorString()));
        QThread::msleep(kReplaceRetryMs);
    }
    syncFolderOf(fileName);
}

void renameOver(const QString &from, const QString &to)
{
    const auto native = [](const QString &name) {
        return std::filesystem::path(reinterpret_cast<const char16_t *>(name.utf16()));
    };
    for (int attempt = 1;; ++attempt) {
        std::error_code error;
        std::filesystem::rename(native(from), native(to), error);
        if (!error)
            break;
        if (attempt == kReplaceAttempts)
            throw Error(fileCreateErrorText(to, QString::fromLocal8Bit(error.message())));
        QThread::msleep(kReplaceRetryMs);
    }
}

void checkWrittenFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: lässt sich nach dem Schreiben nicht lesen: %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1: lässt sich nach dem Schreiben nicht lesen: %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    if (hash.result() != QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))
        throw Error(QStringLiteral("%1: nach dem Schreiben gelesen weicht die Datei ab (%2 Bytes, SHA-256 anders als "
                                   "das Empfangene)")
                        .arg(QDir::toNativeSeparators(fileName))
                        .arg(file.size()));
}

} // namespace quv
