#pragma once

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/WindowValues.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace terrava {

// The conversion between the window's values and the 218-byte image: the encoder, the
// decoder, the fitting of decoded texts through the fields, and the codes of volume and name.

// Builds a new image from the window's values. Raises ConversionError, which carries the
// field's entry of the table, for the first text that does not convert, in this order: the
// octets of IP address, subnet and gateway; area, line and device of the KNX address;
// volumes 1-4; levels 1-4 and master; switching pause; the group addresses in slot order
// (a filled-in field that is not a complete address in range; an empty one is 0). Nothing
// is returned then, so the caller's image stays as it was.
ConfigImage encodeImage(const WindowValues &values);

// The window's values for an image, texts as the decoder gives them before the fields fit
// them. Never fails.
WindowValues decodeImage(const ConfigImage &image);

// What the masked fields read back after being given these texts by the fitting rules;
// check boxes and the device name pass unchanged.
WindowValues throughFields(const WindowValues &values);

// What the window holds after opening a file with this image: the values its fields read
// back once given the decoded texts, and the image it writes (saves and uploads) from them.
// Every text the decoder gives converts again, so this never fails. The image equals the
// file's for every file the window wrote itself.
struct WindowImage {
    WindowValues fields;
    ConfigImage image;
};
WindowImage windowImage(const ConfigImage &fileImage);

// Volume 0..255 (and above) to the stored code: 0 above 255, else (255 - v) halved and
// rounded down, kept to 16 bits.
quint16 volumeToCode(qint32 volume);
// The volume text for a stored code: 255 - 2 * low byte, so -255 to 255.
QString volumeCodeToText(quint16 code);

// The device name in the image's character set (Windows-1252), at most 39 characters;
// a character the set cannot hold becomes "?".
QByteArray deviceNameToBytes(const QString &name);
QString deviceNameFromBytes(const QByteArray &bytes);

} // namespace terrava
