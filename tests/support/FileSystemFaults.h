#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace quvtest {

// The ways a file system refuses a save, made inside the private tmpfs that
// tests/support/with_tmpfs.sh gives a test program (QUV_FAULT_DIR): a file system filled
// up, and a folder that is read-only for root too (a read-only bind of itself).
struct FileSystemFault {
    const char *what;
    const char *folder; // under QUV_FAULT_DIR, one of its own for each fault

    // Creates the folder, writes `old` to `fileName` in it, then makes the fault. Gives the
    // file's path, or an empty text when the fault could not be made (the test fails then).
    QString make(const QString &fileName, const QByteArray &old) const;
    // Undoes the fault: removes the filler of the full file system, unbinds the read-only
    // folder.
    void clear() const;
};

// The private tmpfs of with_tmpfs.sh; empty when the program runs without it.
QString faultDir();

const std::vector<FileSystemFault> &fileSystemFaults();

} // namespace quvtest
