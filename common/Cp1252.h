#pragma once

#include <QByteArray>
#include <QString>

namespace quv {

// The 8-bit character set of device names and the texts of search responses:
// Windows-1252, so German names with umlauts and ß survive. A character it cannot
// hold is stored as "?".
QString fromCp1252(const char *bytes, qsizetype count);
QByteArray toCp1252(const QString &text);

} // namespace quv
