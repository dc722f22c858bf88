#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace quvflash {

// A firmware file held whole in memory: a 12-byte header with two identification words,
// then the payload that goes to the device unchanged in numbered 1024-byte blocks.
class FirmwareFile {
public:
    // What the updater says of a file it refuses.
    static QString invalidFileText() { return QStringLiteral("Ungültige Firmwaredatei"); }

    static constexpr int kHeaderSize = 12;
    static constexpr int kBlockSize = 1024;
    // The block count travels in one header byte.
    static constexpr int kMaxBlocks = 255;
    static constexpr quint32 kFirstWord = 0x00001704;
    static constexpr quint32 kSecondWord = 0x01020304;
    // The longest file whose payload the transfer carries whole: 255 full blocks.
    static constexpr qint64 kMaxFileSize = kHeaderSize + qint64(kMaxBlocks) * kBlockSize;

    struct LoadResult {
        enum Kind { Loaded, Rejected, ReadFailed } kind;
        QString errorText; // the read error, for ReadFailed
    };

    // Opens the file first: when that fails, raises quv::Error and keeps the firmware
    // loaded before. Otherwise the earlier firmware is released, whatever the outcome.
    // Rejected: not a firmware file, or one whose payload the transfer cannot carry whole.
    LoadResult load(const QString &fileName);
    void release();

    bool isLoaded() const { return m_buffer != nullptr; }
    qint32 firmwareLength() const { return m_length; }
    const uchar *data() const { return m_buffer.get(); }

    // Payload / 1024 rounded to nearest, ties to even.
    static qint64 blockCountFor(qint64 payloadLength);
    // Whether blocks of that count hold the payload whole and the count fits its byte.
    static bool carriesWhole(qint64 payloadLength);

    // From the current length; 0 while nothing is loaded.
    int blockCount() const;
    // The 1024 bytes of block n (from 1): payload from file offset 12 + (n - 1) * 1024.
    // Bytes past the end of the file read as 0xFF, the value of erased flash.
    void copyBlock(int n, uchar *dst) const;

private:
    std::unique_ptr<uchar[]> m_buffer;
    qint32 m_length = 0;
};

} // namespace quvflash
