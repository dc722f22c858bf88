// Any 218 bytes as a configuration image (from a device's download reply or a file),
// through the configuration core as the window and quvctl use it: decoding never fails;
// the values the fields then hold (throughFields) encode again, to the image that the
// fields' rules predict byte by byte; and a second cycle changes nothing.
#include "fuzz/support/FuzzApp.h"

#include "common/Error.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <algorithm>

using namespace quvfuzz;
using terrava::ConfigImage;

namespace {

// What one decode and encode does to an image, field by field.
ConfigImage normalized(const ConfigImage &in)
{
    ConfigImage out;
    out.setDhcp(in.dhcp() & 1);
    out.setIpAddress(in.ipAddress());
    out.setSubnet(in.subnet());
    out.setGateway(in.gateway());
    out.setMulticast({224, 0, 23, 12});
    out.setNameBytes(in.nameBytes().left(ConfigImage::kMaxNameChars));
    for (int c = 1; c <= 4; ++c) {
        out.setChannelFlags(c, in.channelFlags(c) & 3);
        out.setVolumeCode(c, in.volumeCode(c) & 0xFF); // the volume shown is 255 - 2 * low byte
    }
    for (int c = 1; c <= 5; ++c)
        out.setLevel(c, quint16(std::min<int>(in.level(c), 255)));
    out.setIndividualAddress(in.individualAddress());
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        out.setGroupAddress(slot, in.groupAddress(slot) & 0x7FFF);
    out.setRelease(in.release());
    return out;
}

ConfigImage cycle(const ConfigImage &image)
{
    try {
        return terrava::windowImage(image).image;
    } catch (const quv::Error &e) {
        FUZZ_CHECK(false, "a decoded image does not encode again: %s", e.what());
    }
    return {};
}

QByteArray hex(const ConfigImage &image)
{
    return image.toByteArray().toHex();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ConfigImage image = ConfigImage::fromBytes(QByteArrayView(data, qsizetype(size)));

    const ConfigImage first = cycle(image);
    const ConfigImage expected = normalized(image);
    FUZZ_CHECK(first == expected, "image\n  %s\nencodes to\n  %s\nnot\n  %s", hex(image).constData(),
               hex(first).constData(), hex(expected).constData());
    const ConfigImage second = cycle(first);
    FUZZ_CHECK(second == first, "second cycle changed the image\n  %s\n  %s", hex(first).constData(),
               hex(second).constData());
    return 0;
}
