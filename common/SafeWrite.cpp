#include "common/SafeWrite.h"

#include "common/Error.h"
#include "common/FileErrors.h"

#include <QSaveFile>
#include <QThread>

namespace quv {

namespace {

// A virus scanner, a backup or a sync client (OneDrive) may hold the old file for a moment
// just when it is to be replaced: the rename is tried again a few times before the save
// fails. About a second in all, so a window is never held for long.
constexpr int kReplaceAttempts = 5;
constexpr unsigned long kReplaceRetryMs = 200;

} // namespace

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
            return;
        // commit() has removed the temporary file; only a refused replace is worth a retry.
        if (file.error() != QFileDevice::RenameError || attempt == kReplaceAttempts)
            throw Error(fileCreateErrorText(fileName, file.errorString()));
        QThread::msleep(kReplaceRetryMs);
    }
}

} // namespace quv
