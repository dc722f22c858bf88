#pragma once

#include "devicelink/DeviceLink.h"

#include <QByteArrayView>
#include <QString>

namespace quvctl {

// Where the endpoint listens and sends; the programs' defaults unless a test says otherwise.
struct LinkOptions {
    devicelink::LinkSettings settings;
    int intervalMs = devicelink::kConfigGateMs; // the reply gate's inactivity interval
};

// The awaited reply that did not come, in words: "keine Antwort auf die Download-Anfrage
// innerhalb 2000 ms" (see devicelink/SilenceTexts.h).
QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs);

} // namespace quvctl
