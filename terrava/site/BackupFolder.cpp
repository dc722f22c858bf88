#include "terrava/site/BackupFolder.h"

#include "common/Error.h"
#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "terrava/site/FolderError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace site {

namespace {

const QString kTemporarySuffix = QStringLiteral(".neu");

FolderError folderError(const QString &text)
{
    return FolderError(text);
}

bool sameName(const QString &a, const QString &b)
{
    // Windows' file systems do not tell letter case apart: neither does the folder.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

#ifndef Q_OS_WIN
QString kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISLNK(mode))
        return QStringLiteral("ein symbolischer Verweis");
    if (S_ISDIR(mode))
        return QStringLiteral("ein Verzeichnis");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät");
    return QStringLiteral("keine gewöhnliche Datei");
}
#endif

} // namespace

QString notReachedText(const QString &why)
{
    return QStringLiteral("diesmal nicht erreicht: %1").arg(why);
}

QString savedAtText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

BackupFolder::BackupFolder(const QString &path) : m_dir(path) {}

QString BackupFolder::manifestPath() const
{
    return filePath(QLatin1String(kManifestName));
}

QString BackupFolder::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("kein Dateiname");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("'%1' ist kein Dateiname in diesem Verzeichnis").arg(name);
    if (!name.endsWith(QLatin1String(".quv"), Qt::CaseInsensitive))
        return QStringLiteral("'%1' ist keine Datei *.quv").arg(name);
    // Windows opens these names as devices, whatever the ending.
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (devices.contains(base)
        || (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
            && base[3].isDigit()))
        return QStringLiteral("'%1' ist unter Windows ein Gerät").arg(name);
    return QString();
}

QString BackupFolder::kindProblem(const QString &name) const
{
    const QString path = filePath(name);
#ifndef Q_OS_WIN
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return kindOfMode(st.st_mode);
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return QStringLiteral("ein symbolischer Verweis");
    if (!info.exists() || info.isFile())
        return QString();
    if (info.isDir())
        return QStringLiteral("ein Verzeichnis");
    return QStringLiteral("keine gewöhnliche Datei");
#endif
}

bool BackupFolder::hasManifest() const
{
    return QFileInfo(manifestPath()).exists() || QFileInfo(manifestPath()).isSymLink();
}

QByteArray BackupFolder::readFile(const QString &name, qint64 maxBytes) const
{
    const QString path = filePath(name);
    const QString shown = QDir::toNativeSeparators(path);
    const auto refuse = [&](const QString &kind) {
        return folderError(QStringLiteral("%1 ist %2, keine gewöhnliche Datei; nicht gelesen").arg(shown, kind));
    };
    const auto tooLarge = [&](qint64 size) {
        return folderError(QStringLiteral("%1 ist zu groß (%2 Bytes, höchstens %3); nicht gelesen").arg(shown).arg(size).arg(maxBytes));
    };
    QFile file;
#ifndef Q_OS_WIN
    // Opened without following a link and without waiting for a writer (a FIFO), then
    // looked at through the descriptor, so that nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw refuse(QStringLiteral("ein symbolischer Verweis"));
        throw folderError(quv::fileOpenErrorText(path, qt_error_string(error)));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString kind = kindOfMode(st.st_mode);
        ::close(fd);
        throw refuse(kind);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        throw tooLarge(st.st_size);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw folderError(quv::fileOpenErrorText(path, file.errorString()));
    }
#else
    // Opened as itself where it is a link or another reparse point, then looked at through
    // the handle, so that nothing can be swapped in between.
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const auto open = [&](DWORD flags) {
        return ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    };
    HANDLE handle = open(FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        throw folderError(quv::fileOpenErrorText(path, qt_error_string(int(::GetLastError()))));
    const auto refuseHandle = [&](const QString &kind) {
        ::CloseHandle(handle);
        return refuse(kind);
    };
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        const QString reason = qt_error_string(int(::GetLastError()));
        ::CloseHandle(handle);
        throw folderError(quv::fileOpenErrorText(path, reason));
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag))
        throw refuseHandle(QStringLiteral("ein symbolischer Verweis")); // a link, a junction, a mount point
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw refuseHandle(QStringLiteral("ein Verzeichnis"));
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Another reparse point (a file of OneDrive, a deduplicated file) is a file whose
        // data its file system's driver gives: opened once more through the driver, and
        // read only if that is still the same file.
        BY_HANDLE_FILE_INFORMATION first{};
        BY_HANDLE_FILE_INFORMATION second{};
        const bool known = ::GetFileInformationByHandle(handle, &first);
        ::CloseHandle(handle);
        handle = open(0);
        if (handle == INVALID_HANDLE_VALUE)
            throw folderError(quv::fileOpenErrorText(path, qt_error_string(int(::GetLastError()))));
        if (!known || !::GetFileInformationByHandle(handle, &second)
            || first.dwVolumeSerialNumber != second.dwVolumeSerialNumber || first.nFileIndexHigh != second.nFileIndexHigh
            || first.nFileIndexLow != second.nFileIndexLow)
            throw refuseHandle(QStringLiteral("ein symbolischer Verweis"));
    }
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        throw refuseHandle(QStringLiteral("eine benannte Pipe (FIFO)"));
    default:
        throw refuseHandle(QStringLiteral("ein Gerät"));
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
        const QString reason = qt_error_string(int(::GetLastError()));
        ::CloseHandle(handle);
        throw folderError(quv::fileOpenErrorText(path, reason));
    }
    if (size.QuadPart > maxBytes) {
        ::CloseHandle(handle);
        throw tooLarge(size.QuadPart);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        throw folderError(quv::fileOpenErrorText(path, qt_error_string(ERROR_TOO_MANY_OPEN_FILES)));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        throw folderError(quv::fileOpenErrorText(path, file.errorString()));
    }
#endif
    // One byte more than allowed: a file that grew since it was looked at is seen.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw folderError(quv::fileOpenErrorText(path, file.errorString()));
    if (bytes.size() > maxBytes)
        throw tooLarge(bytes.size());
    return bytes;
}

std::vector<ManifestEntry> BackupFolder::readManifest() const
{
    std::vector<ManifestEntry> entries =
        parseManifest(readFile(QLatin1String(kManifestName), kMaxManifestBytes), manifestPath());
    const QString shown = QDir::toNativeSeparators(manifestPath());
    for (auto e = entries.begin(); e != entries.end(); ++e) {
        const QString address = e->address.toString();
        if (!e->restorable())
            continue;
        for (auto before = entries.begin(); before != e; ++before) {
            if (!before->restorable())
                continue;
            if (before->address == e->address)
                throw folderError(QStringLiteral("%1: die Adresse %2 steht zweimal darin").arg(shown, address));
            if (sameName(before->file, e->file))
                throw folderError(QStringLiteral("%1: die Einträge %2 und %3 nennen dieselbe Datei %4")
                                      .arg(shown, before->address.toString(), address, e->file));
        }
        const QString problem = nameProblem(e->file);
        if (!problem.isEmpty())
            throw folderError(
                QStringLiteral("%1: Eintrag %2 nennt keine Datei dieses Verzeichnisses: %3").arg(shown, address, problem));
    }
    return entries;
}

QByteArray BackupFolder::readUnitFile(const ManifestEntry &entry) const
{
    std::vector<ManifestEntry::Version> versions;
    if (entry.ok)
        versions.push_back({entry.size, entry.sha256, entry.time});
    if (entry.pending)
        versions.push_back(*entry.pending);
    if (versions.empty())
        throw folderError(QStringLiteral("%1: kein gesicherter Stand").arg(entry.file));
    const ManifestEntry::Version &saved = versions.front();
    // sha empty: the file was not read.
    const auto differs = [&](qint64 size, const QString &sha) {
        return folderError(QStringLiteral("%1 ist nicht die gesicherte Datei (%2 Bytes, gesichert %3 Bytes; %4)")
                               .arg(entry.file)
                               .arg(size)
                               .arg(saved.size)
                               .arg(sha.isEmpty()             ? QStringLiteral("nicht gelesen")
                                    : sha == saved.sha256 ? QStringLiteral("SHA-256 gleich")
                                                          : QStringLiteral("SHA-256 anders")));
    };
    // Anything but a regular file is named as what it is; a regular file of a size that
    // no version has is refused unread.
    const QString kind = kindProblem(entry.file);
    const QFileInfo info(filePath(entry.file));
    if (kind.isEmpty() && info.exists()
        && std::none_of(versions.begin(), versions.end(), [&](const auto &v) { return v.size == info.size(); }))
        throw differs(info.size(), QString());
    qint64 largest = 0;
    for (const auto &v : versions)
        largest = std::max(largest, v.size);
    const QByteArray bytes = readFile(entry.file, std::min(largest, kMaxUnitFileBytes));
    const QString sha = sha256Hex(bytes);
    for (const auto &v : versions)
        if (v.size == bytes.size() && v.sha256 == sha)
            return bytes;
    throw differs(bytes.size(), sha);
}

void BackupFolder::settle(ManifestEntry &entry) const
{
    if (!entry.pending)
        return;
    QByteArray bytes;
    try {
        bytes = readUnitFile(entry);
    } catch (const FolderError &) {
        return; // neither version: nothing to decide
    }
    const ManifestEntry::Version pending = *entry.pending;
    entry.pending.reset();
    if (bytes.size() != pending.size || sha256Hex(bytes) != pending.sha256)
        return;
    entry.ok = true;
    entry.size = pending.size;
    entry.sha256 = pending.sha256;
    entry.time = pending.time;
    entry.error.clear();
    entry.missed.clear();
    entry.missedTime = QDateTime();
}

void BackupFolder::step(const QString &what) const
{
    if (m_stepHook)
        m_stepHook(what);
}

void BackupFolder::writeTemporary(const QString &name, const QByteArray &bytes) const
{
    const QString path = filePath(name);
    // A leftover of a run cut off is removed; a link there is removed, never followed.
    const QString kind = kindProblem(name);
    const bool link = kind == QStringLiteral("ein symbolischer Verweis");
    if (!kind.isEmpty() && !link)
        throw quv::Error(quv::fileCreateErrorText(path, kind));
    if ((link || QFileInfo::exists(path)) && !QFile::remove(path))
        throw quv::Error(quv::fileCreateErrorText(path, QStringLiteral("eine ältere Datei dieses Namens lässt sich nicht löschen")));
    // Created here (O_EXCL), never an existing file or link, on a descriptor of its own
    // that is synced to the disk below.
#ifdef Q_OS_WIN
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
    // The system's reason, as QFile gives it (errno holds the C library's number only).
    if (fd < 0)
        throw quv::Error(quv::fileCreateErrorText(path, qt_error_string(int(::GetLastError()))));
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw quv::Error(quv::fileCreateErrorText(path, qt_error_string(errno)));
#endif
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(path);
        throw quv::Error(quv::fileCreateErrorText(path, file.errorString()));
    }
    const auto fail = [&](const QString &reason) {
        file.close();
        QFile::remove(path);
        return quv::Error(quv::fileCreateErrorText(path, reason));
    };
    const qsizetype half = bytes.size() / 2;
    if (file.write(bytes.constData(), half) != half)
        throw fail(file.errorString());
    step(QStringLiteral("%1 halb geschrieben").arg(name));
    if (file.write(bytes.constData() + half, bytes.size() - half) != bytes.size() - half)
        throw fail(file.errorString());
#ifdef Q_OS_WIN
    const bool synced = ::_commit(fd) == 0;
#else
    const bool synced = ::fsync(fd) == 0;
#endif
    if (!synced)
        throw fail(QStringLiteral("lässt sich nicht auf die Platte schreiben"));
    file.close();
    step(QStringLiteral("%1 geschrieben").arg(name));
}

void BackupFolder::putInPlace(const QString &temporary, const QString &name) const
{
    quv::renameOver(filePath(temporary), filePath(name));
    step(QStringLiteral("%1 umbenannt in %2").arg(temporary, name));
}

void BackupFolder::replaceFile(const QString &name, const QByteArray &bytes) const
{
    const QString kind = kindProblem(name);
    if (!kind.isEmpty())
        throw quv::Error(QStringLiteral("%1 ist %2, keine gewöhnliche Datei; nicht überschrieben")
                             .arg(QDir::toNativeSeparators(filePath(name)), kind));
    writeTemporary(name + kTemporarySuffix, bytes);
    putInPlace(name + kTemporarySuffix, name);
    quv::syncFolderOf(filePath(name));
}

void BackupFolder::writeManifest() const
{
    replaceFile(QLatin1String(kManifestName), manifestJson(m_entries));
}

ManifestEntry *BackupFolder::entryFor(const QHostAddress &address)
{
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const ManifestEntry &e) { return e.address == address; });
    return it == m_entries.end() ? nullptr : &*it;
}

void BackupFolder::startBackup()
{
    const QString kind = kindProblem(QLatin1String(kManifestName));
    if (!kind.isEmpty())
        throw folderError(QStringLiteral("%1 ist %2, keine gewöhnliche Datei; nicht überschrieben, nichts gesichert")
                              .arg(QDir::toNativeSeparators(manifestPath()), kind));
    m_entries.clear();
    m_staged.clear();
    if (hasManifest()) {
        try {
            m_entries = readManifest();
        } catch (const FolderError &f) {
            throw folderError(f.text()
                              + QStringLiteral("; nichts gesichert: die frühere Sicherung in diesem Verzeichnis "
                                               "prüfen oder ein anderes Verzeichnis wählen"));
        }
    }
    // A run cut off during a replace left two versions named: the file tells which it is.
    for (ManifestEntry &e : m_entries)
        settle(e);
}

QString BackupFolder::stageUnit(const ManifestEntry &unit, const QByteArray &bytes, const QDateTime &time)
{
    const QString name = backupFileName(unit.address);
    const QString temporary = name + kTemporarySuffix;
    const QString kind = kindProblem(name);
    if (!kind.isEmpty())
        return QStringLiteral("%1 ist %2, keine gewöhnliche Datei; nicht überschrieben").arg(name, kind);
    try {
        writeTemporary(temporary, bytes);
        quv::checkWrittenFile(filePath(temporary), bytes);
    } catch (const quv::Error &e) {
        QFile::remove(filePath(temporary));
        return e.text();
    }
    m_staged.erase(std::remove_if(m_staged.begin(), m_staged.end(),
                                  [&](const Staged &s) { return s.unit.address == unit.address; }),
                   m_staged.end());
    m_staged.push_back({unit, {bytes.size(), sha256Hex(bytes), time}});
    return QString();
}

std::vector<BackupFolder::UnitError> BackupFolder::finishBackup(const std::vector<ManifestEntry> &outcomes,
                                                                const QString &unseenReason, const QDateTime &time)
{
    const auto staged = [&](const QHostAddress &address) {
        return std::any_of(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.unit.address == address; });
    };
    const auto keep = [&](ManifestEntry &e, const QString &why) {
        e.missed = notReachedText(why);
        e.missedTime = time;
    };
    const auto removeStaged = [&] {
        for (const Staged &s : m_staged)
            QFile::remove(filePath(backupFileName(s.unit.address) + kTemporarySuffix));
    };
    // Every unit of the run that was not saved: its previous version, marked, or a failed
    // entry; every earlier unit the run did not see: marked.
    for (const ManifestEntry &o : outcomes) {
        if (staged(o.address))
            continue;
        ManifestEntry *previous = entryFor(o.address);
        if (previous && previous->ok)
            keep(*previous, o.error);
        else if (previous)
            *previous = o;
        else
            m_entries.push_back(o);
    }
    for (ManifestEntry &e : m_entries) {
        const bool inRun = std::any_of(outcomes.begin(), outcomes.end(),
                                       [&](const ManifestEntry &o) { return o.address == e.address; });
        if (!inRun && e.ok)
            keep(e, unseenReason);
    }
    // The manifest names both versions of each new file, the files take their places, and
    // the manifest names the new versions alone.
    for (const Staged &s : m_staged) {
        ManifestEntry *entry = entryFor(s.unit.address);
        if (!entry) {
            m_entries.push_back(s.unit);
            entry = &m_entries.back();
            entry->ok = false;
        }
        if (entry->ok && !sameName(entry->file, backupFileName(s.unit.address)))
            entry->ok = false; // a version under another name is not this file
        entry->file = backupFileName(s.unit.address);
        entry->error.clear();
        entry->pending = s.version;
    }
    try {
        writeManifest();
    } catch (const quv::Error &e) {
        removeStaged();
        throw folderError(e.text());
    }
    std::vector<UnitError> errors;
    for (const Staged &s : m_staged) {
        ManifestEntry *entry = entryFor(s.unit.address);
        const QString name = backupFileName(s.unit.address);
        try {
            putInPlace(name + kTemporarySuffix, name);
        } catch (const quv::Error &e) {
            QFile::remove(filePath(name + kTemporarySuffix));
            errors.push_back({s.unit.address, e.text()});
            entry->pending.reset();
            if (entry->ok)
                keep(*entry, e.text());
            else
                entry->error = e.text();
            continue;
        }
        ManifestEntry saved = s.unit;
        saved.ok = true;
        saved.file = name;
        saved.size = s.version.size;
        saved.sha256 = s.version.sha256;
        saved.time = s.version.time;
        saved.error.clear();
        saved.pending.reset();
        saved.missed.clear();
        saved.missedTime = QDateTime();
        *entry = saved;
    }
    m_staged.clear();
    try {
        quv::syncFolderOf(manifestPath());
        writeManifest();
    } catch (const quv::Error &e) {
        throw folderError(e.text());
    }
    return errors;
}

} // namespace site
