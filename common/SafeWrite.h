#pragma once

#include <QByteArray>
#include <QString>

namespace quv {

// Writes the file beside the old one (a temporary file in the same folder), syncs it to
// the disk and renames it over the old one only when every byte is stored, so a failed
// write (a full disk, a lost medium) leaves the old file as it was. A replace that the
// system refuses (the old file held by another program) is tried again a few times,
// 200 ms apart, before the save fails. The folder is synced after the rename, so that
// the new name survives a power cut too. Raises quv::Error
// with fileCreateErrorText(): the full path, "kann nicht erstellt werden." and the
// system's reason.
void writeFileSafely(const QString &fileName, const QByteArray &bytes);

// Makes a rename in the file's folder durable where the system can (the folder synced);
// quv::Error only for an input/output error.
void syncFolderOf(const QString &fileName);

// Renames `from` over `to` in one step of the file system (a reader sees the old file or
// the new one, never none), tried again like the replace above. A symbolic link at `to` is
// replaced, not followed. The folder is not synced (syncFolderOf(), once for several
// renames). Raises quv::Error as above.
void renameOver(const QString &from, const QString &to);

// Reads the file back and compares its SHA-256 with that of the bytes meant to be in it.
// Raises quv::Error naming the file when it cannot be read or holds other bytes.
void checkWrittenFile(const QString &fileName, const QByteArray &bytes);

} // namespace quv
