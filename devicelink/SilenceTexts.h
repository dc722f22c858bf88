#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QString>

namespace devicelink {

// What a person reads when a unit did not send the reply an exchange awaited: what was
// asked, in words, never the reply's keyword. Shared by both windows and the command line.

// "keine Antwort auf die Download-Anfrage innerhalb 2000 ms": awaited is the keyword of the
// reply that did not come; detail narrows it ("für Block 3 von 6" for a block's
// acknowledgement).
QString noAnswerText(QByteArrayView awaited, const QString &detail, int intervalMs);

// What to do when a unit in this computer's own network (or one whose network is not
// known) did not answer, on one line.
QString silentUnitMendText();
// A window's message when an exchange with a unit in this computer's own network got no
// answer at all: "Keine Antwort von 192.168.1.250.", what was not answered, what to do.
QString silentUnitText(const QHostAddress &unit, QByteArrayView awaited, int intervalMs);
// The same when not even the search found a unit under the address.
QString unitNotFoundMendText(const QHostAddress &address);

} // namespace devicelink
