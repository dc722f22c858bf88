#pragma once

#include "devicelink/UnitIdentity.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <vector>

namespace devicelink {

class Discovery;

// One search response as the device list reads it: the unit's identity (its stated
// address, sender, adapter, texts and hardware address), with the list's marks.
struct SearchAnswer : UnitIdentity {
    QString entry;       // the device-list line
    QString addressText; // the stated address in the list's form: the line's first 15 characters
    QHostAddress adapterAddress; // this computer's address on the adapter
    QString foreignNetwork;      // "192.168.50.0/24" when no network of the adapter holds the unit
    QStringList marks;           // the device list's marks, in its words
    int unitsAtAddress = 1;
    // For a unit in another network: why it may stay silent and how to mend it, on one
    // line, as a failed exchange with it adds to its reason; empty otherwise.
    QString silenceNote;
};

// The search's answers as the programs list them: every answer one line, in the order of
// arrival, as in the window, with the adapter and the marks the window shows.
std::vector<SearchAnswer> listAnswers(const Discovery &discovery);

// What a failed exchange with the unit at the address adds to its reason: the first
// answer's SearchAnswer::silenceNote for a unit in another network, what to check for any
// other; empty when no answer states the address.
QString silenceNoteFor(const std::vector<SearchAnswer> &answers, const QHostAddress &address);

} // namespace devicelink
