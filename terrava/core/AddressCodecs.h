#pragma once

#include "terrava/core/ConfigImage.h"
#include "common/Error.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace terrava {

struct ConfigField;

// A field text that must be a number and is not: "'<text>' ist kein gültiger Integerwert".
class ConversionError : public quv::Error {
public:
    explicit ConversionError(const QString &failedText);
    const QString &failedText() const noexcept { return m_failedText; }
    // The field of the table whose text failed, where the encoder knows it; nullptr otherwise.
    const ConfigField *field() const noexcept { return m_field; }
    void setField(const ConfigField *field) { m_field = field; }

private:
    QString m_failedText;
    const ConfigField *m_field = nullptr;
};

QString conversionErrorText(const QString &failedText);

// The number rule: leading spaces, an optional "+" or "-", one or more decimal digits and
// nothing else, within the signed 32-bit range. No value when the text does not convert.
std::optional<qint32> tryTextToNumber(QStringView text);
// The same, raising ConversionError with the whole text when it does not convert.
qint32 textToNumber(const QString &text);

// Group-address field text "NN.N.NNN" to a value. The empty field (spaces and separators
// only) is 0, "no address". A field filled in must hold a complete address in range: each
// group digits right-aligned (spaces in front only), main group 0-15, middle 0-7, sub 0-255;
// anything else raises ConversionError with the whole text, so that an address typed
// wrongly is reported rather than sent as "no address".
GroupAddress textToGroupAddress(const QString &text);
// The empty text for 0, else "%.2d.%.2d.%.8d" of main, middle and sub group (bit 15 ignored).
QString groupAddressToText(GroupAddress value);

// Individual-address field text "NN.NN.NNN" to a value; raises ConversionError with the
// first sub-field (area, line, device) that does not convert or lies outside its range
// (area and line 0-15, device 0-255).
IndividualAddress textToIndividualAddress(const QString &text);
// "%.2d.%.3d.%.3d" of area, line and device.
QString individualAddressToText(IndividualAddress value);

// IPv4 field text "NNN.NNN.NNN.NNN" to four octets, first octet first; raises
// ConversionError with the first 3-character octet text that does not convert or lies
// above 255.
IpOctets textToIpAddress(const QString &text);

} // namespace terrava
