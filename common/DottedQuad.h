#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace quv {

// Reads a dotted-quad address text: exactly four "."-separated groups, each one or more
// decimal digits with a value from 0 to 255. Leading zeros never mean octal:
// "192.168.010.001" is 192.168.10.1. Anything else gives no value.
std::optional<QHostAddress> parseDottedQuad(QStringView text);

// Writes an address as the devices, the device list and the address fields show it,
// each group in three digits: "192.168.001.250", first octet first.
QString dottedQuadText(const std::array<quint8, 4> &octets);
// The same for an address held as such; one that is not IPv4 (or none) gives an empty text.
QString dottedQuadText(const QHostAddress &address);

} // namespace quv
