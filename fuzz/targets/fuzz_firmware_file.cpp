// Any file opened as firmware. The firmware loader reads it from disk as the window
// does (the input is written to a scratch file first), after a valid firmware was
// loaded, and then every block a transfer could ask for is copied out into a buffer of
// exactly one block: AddressSanitizer sees any read past the loaded file.
//
// Input: the file's bytes; or, when it begins with "S" and has 17 bytes or more, a
// large file made from it: 12 header bytes, a 32-bit payload length (up to 300,000),
// and the rest of the input repeated as payload.
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/FuzzApp.h"

#include "common/Error.h"
#include "quvflash/core/FirmwareFile.h"

#include <QFile>
#include <cmath>
#include <memory>

using namespace quvfuzz;
using quvflash::FirmwareFile;

namespace {

QString goodFile;
QString fuzzFile;

QByteArray fileFor(const uint8_t *data, size_t size)
{
    if (size < 17 || data[0] != 'S')
        return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    ByteReader in(data + 1, size - 1);
    QByteArray file = in.bytes(12);
    const qint64 payload = in.u32() % 300001;
    QByteArray pattern = in.rest();
    if (pattern.isEmpty())
        pattern = QByteArray(1, '\0');
    while (file.size() < 12 + payload)
        file += pattern.left(12 + payload - file.size());
    return file;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureApplication();
    goodFile = scratchDir() + QStringLiteral("/good.fir");
    fuzzFile = scratchDir() + QStringLiteral("/input.fir");
    QByteArray good("\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00", 12);
    good += QByteArray(2048, '\x5A');
    writeFile(goodFile, good);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = fileFor(data, size);
    writeFile(fuzzFile, file);

    FirmwareFile firmware;
    FUZZ_CHECK(firmware.load(goodFile).kind == FirmwareFile::LoadResult::Loaded, "the valid firmware did not load");
    FirmwareFile::LoadResult result{FirmwareFile::LoadResult::ReadFailed, QString()};
    try {
        result = firmware.load(fuzzFile);
    } catch (const quv::Error &e) {
        FUZZ_CHECK(false, "a readable file raised: %s", e.what());
    }

    // The rule the updater applies: both identification words, and a payload that 1 to
    // 255 blocks of 1024 bytes carry whole (count rounded to nearest, ties to even).
    const qint64 length = file.size();
    const bool identified = length >= 12 && file.startsWith(QByteArray("\x04\x17\x00\x00\x04\x03\x02\x01", 8));
    const qint64 payload = length - 12;
    const qint64 count = payload > 0 ? qint64(std::nearbyint(double(payload) / 1024.0)) : 0;
    const bool carried = count >= 1 && count <= 255 && count * 1024 >= payload;

    FUZZ_CHECK(result.kind != FirmwareFile::LoadResult::ReadFailed, "a readable file failed to read");
    if (result.kind != FirmwareFile::LoadResult::Loaded) {
        FUZZ_CHECK(!(identified && carried), "a firmware of %lld payload bytes was refused", payload);
        FUZZ_CHECK(!firmware.isLoaded() && firmware.blockCount() == 0 && firmware.firmwareLength() == 0,
                   "a refused file left a firmware loaded");
        return 0;
    }
    FUZZ_CHECK(identified && carried, "accepted a file of %lld bytes (identified %d, count %lld)", length, identified,
               count);
    FUZZ_CHECK(firmware.isLoaded() && firmware.firmwareLength() == length && firmware.blockCount() == count,
               "loaded %d bytes in %d blocks, file %lld bytes in %lld blocks", firmware.firmwareLength(),
               firmware.blockCount(), length, count);
    FUZZ_CHECK(QByteArrayView(firmware.data(), length) == QByteArrayView(file), "buffer differs from the file");

    // Blocks 0 and count + 1 lie outside the firmware: all fill, nothing read.
    for (int n = 0; n <= int(count) + 1; ++n) {
        auto block = std::make_unique<uchar[]>(FirmwareFile::kBlockSize);
        firmware.copyBlock(n, block.get());
        QByteArray expected = n >= 1 && n <= count ? file.mid(12 + qint64(n - 1) * 1024, 1024) : QByteArray();
        expected.append(QByteArray(1024 - expected.size(), '\xFF'));
        FUZZ_CHECK(QByteArrayView(block.get(), 1024) == QByteArrayView(expected), "block %d of %lld differs", n, count);
    }
    return 0;
}
