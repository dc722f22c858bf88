/*
 * Loads a firmware file into memory, checks it and hands out its payload in fixed-size blocks.
 * load() judges the size first, then the content, and stores buffer and length only when both
 * pass, so a loaded object always has a valid header and at least one block. The block count is
 * derived from the length on each call.
 */
#include "quvflash/core/FirmwareFile.h"

#include "common/Error.h"
#include "common/FileErrors.h"
#include "devicelink/PacketHeader.h"

#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>

namespace quvflash {

namespace {

bool hasIdentification(const uchar *bytes, qint64 length)
{
    // The length test comes first and guards the two reads. Little-endian order means the file
    // starts with the bytes 04 17 00 00 04 03 02 01.
    return length >= FirmwareFile::kHeaderSize && qFromLittleEndian<quint32>(bytes) == FirmwareFile::kFirstWord
        && qFromLittleEndian<quint32>(bytes + 4) == FirmwareFile::kSecondWord;
}

} // namespace

qint64 FirmwareFile::blockCountFor(qint64 payloadLength)
{
    if (payloadLength <= 0)
        return 0;
    qint64 count = payloadLength / kBlockSize;
    const qint64 rest = payloadLength % kBlockSize;
    // A payload of 1536 gives 1 rest 512; 1 is odd, so it becomes 2. With 2560 it is 2 rest 512,
    // and 2 stays.
    if (rest > kBlockSize / 2 || (rest == kBlockSize / 2 && (count & 1) != 0))
        ++count;
    return count;
}

bool FirmwareFile::carriesWhole(qint64 payloadLength)
{
    const qint64 count = blockCountFor(payloadLength);
    // Rounding down would lose the tail: 1500 bytes give 1 block, too short, so they are refused;
    // 1600 give 2 and pass.
    return count >= 1 && count <= kMaxBlocks && count * kBlockSize >= payloadLength;
}

void FirmwareFile::release()
{
    m_buffer.reset();
    m_length = 0;
}

FirmwareFile::LoadResult FirmwareFile::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw quv::Error(quv::fileOpenErrorText(fileName, file.errorString()));

    release();

    // Judged by its size before anything is allocated, so that no file can fill memory.
    const qint64 size = file.size();
    if (size < kHeaderSize || size > kMaxFileSize || !carriesWhole(size - kHeaderSize))
        return {LoadResult::Rejected, QString()};

    auto buffer = std::make_unique<uchar[]>(size_t(size));
    if (file.read(reinterpret_cast<char *>(buffer.get()), size) != size)
        return {LoadResult::ReadFailed, QStringLiteral("Stream-Lesefehler")};
    if (!hasIdentification(buffer.get(), size))
        return {LoadResult::Rejected, QString()};

    m_buffer = std::move(buffer);
    m_length = qint32(size);
    return {LoadResult::Loaded, QString()};
}

int FirmwareFile::blockCount() const
{
    if (!isLoaded())
        return 0;
    return int(blockCountFor(qint64(m_length) - kHeaderSize));
}

void FirmwareFile::copyBlock(int n, uchar *dst) const
{
    // For a file of 1612 bytes, block 2 starts at 1036 and has 576 bytes left; the other 448 are
    // filled.
    const qint64 offset = kHeaderSize + qint64(n - 1) * kBlockSize;
    const qint64 available = isLoaded() && n >= 1 ? std::clamp<qint64>(m_length - offset, 0, kBlockSize) : 0;
    if (available > 0)
        std::memcpy(dst, m_buffer.get() + offset, size_t(available));
    std::memset(dst + available, 0xFF, size_t(kBlockSize - available));
}

} // namespace quvflash
