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

// "KEYWORD [detail]: keine Antwort innerhalb N ms".
QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs);

} // namespace quvctl
