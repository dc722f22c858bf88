#pragma once

#include "devicelink/Discovery.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace devicelink {

// The texts that tell an installer about a search: where an answer came from, what is odd
// about it, and why nothing came. Shared by both windows (and the command line).

// "2 Geräte antworten unter 192.168.1.250"
QString doubledAddressText(int units, const QHostAddress &address);
// "Achtung: 2 Geräte antworten unter 192.168.1.250.": the command line's warning.
QString doubledAddressWarning(int units, const QHostAddress &address);
// "2 Geräte antworten unter 192.168.1.250: ein Gerät abtrennen und ihm eine eigene Adresse
// geben, dann erneut": why a command refuses such an address and what to do.
QString doubledAddressRefusal(int units, const QHostAddress &address);
// Why a batch of the command line leaves such an address alone.
QString doubledAddressReason();
// The question before an exchange with such an address (Ja/Nein).
QString doubledAddressQuestion(int units, const QHostAddress &address);
// "anderes Netz: dieser Computer hat keine Adresse in 192.168.50.0/24"
QString foreignNetworkText(const QString &network);

// A list line's tooltip: the adapter and this computer's address on it, then the marks.
QString answerToolTip(const AnswerMarks &marks);
// The tooltip's line of a unit's hardware address: "Hardware-Adresse: 02:00:00:00:01:fa".
QString hardwareAddressText(const QString &hardwareAddress);

// The lines shown where the list is when a search's wait closed without any answer:
// "Kein Gerät hat geantwortet.", the adapters asked with their addresses (and those that
// could not be asked), and the usual causes.
QStringList emptySearchLines(const std::vector<Adapter> &asked, const std::vector<SkippedAdapter> &skipped);
// "Nicht gefragt: wlan (10.0.0.5): <error>", one line per skipped adapter; empty for none.
QString skippedAdaptersText(const std::vector<SkippedAdapter> &skipped);

// Why a unit in another network may not answer, and how to mend it (an address for the
// adapter in the unit's network), as two lines; empty for a unit in one of the adapter's
// networks.
QString foreignUnitMendText(const QHostAddress &unit, const AnswerMarks &marks);
// The message when an exchange with a unit in another network got no answer: "Keine
// Antwort von …", then the lines above.
QString silentForeignUnitText(const QHostAddress &unit, const AnswerMarks &marks);

// The IP question's warning when the new address is another listed unit's or one of this
// computer's; empty when it is neither.
QString newAddressWarning(const QHostAddress &newAddress, const QHostAddress &unit, const Discovery &discovery);

} // namespace devicelink
