#pragma once

#include <QHostAddress>
#include <QStringView>
#include <optional>

namespace quv {

// Reads a dotted-quad address text: exactly four "."-separated groups, each one or more
// decimal digits with a value from 0 to 255. Leading zeros never mean octal:
// "192.168.010.001" is 192.168.10.1. Anything else gives no value.
std::optional<QHostAddress> parseDottedQuad(QStringView text);

} // namespace quv
