#pragma once

#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <QByteArray>

namespace terravatest {

// The image the window writes at start-up for a unit at 127.0.0.1, with a few fields
// changed so that a misplaced byte cannot go unnoticed.
inline terrava::ConfigImage sampleImage()
{
    terrava::WindowValues v = terrava::startupWindowValues();
    v.ipAddress = QStringLiteral("127.000.000.001");
    v.deviceName = QStringLiteral("Saal Nord");
    v.level[1] = QStringLiteral("77");
    v.autoMode[2] = true;
    return terrava::encodeImage(terrava::throughFields(v));
}

// A configuration reply as a unit sends it: the keyword, then the image.
inline QByteArray downloadReply(const terrava::ConfigImage &image)
{
    return QByteArray("QUV_DOWNLOAD_ACK") + image.toByteArray();
}

} // namespace terravatest
