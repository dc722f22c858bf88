#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace devicelink {

// Who a unit is, as one search answer shows it: the address it states, the address its
// answer came from, the adapter it came in on, its two texts and its Ethernet hardware
// address from this computer's neighbour table. One value from the search answer to a
// backup's manifest and to restore's and diff's check; never rebuilt from a printed line.
struct UnitIdentity {
    QHostAddress address; // the address the unit states
    QHostAddress sender;
    QString adapter;      // the adapter's name; empty when not known
    QString text1;        // the unit's name
    QString text2;        // the firmware version
    // "02:00:00:00:01:fa": lower case, colons; empty when not known (an old manifest, a
    // unit behind a router, a system without the table).
    QString hardwareAddress;
};

// What the rules make of a unit that answers now against one seen before.
struct IdentityCheck {
    enum class Verdict {
        SameUnit,    // the same unit, its texts as they may have changed (see notes)
        AnotherUnit, // another unit: it must not get what was saved from the first
    };
    Verdict verdict = Verdict::SameUnit;
    // Decided by the hardware address (both sides knew it); otherwise by the stated
    // address and the first text.
    bool byHardware = false;
    // What changed on the same unit: "umbenannt: 'Saal' → 'Bühne'", "Firmware V1.00 → V2.00".
    QStringList notes;
    // For another unit: why, e.g. "andere Hardware-Adresse 02:…:02, gesichert war 02:…:01
    // ('Saal')".
    QString reason;

    bool same() const { return verdict == Verdict::SameUnit; }
};

// The rules, in this order:
//   both hardware addresses known and equal: the same unit, whatever its texts and its
//     address now; a changed first text is a rename, a changed second one a firmware change;
//   both known and different: another unit;
//   one of them unknown: the stated address and the first text decide; a changed second
//     text is a firmware change.
IdentityCheck checkIdentity(const UnitIdentity &before, const UnitIdentity &now);

// A hardware address in the form UnitIdentity keeps: six bytes, lower case, colons. Empty
// for anything else (another length, bad digits) and for 00:00:00:00:00:00, which a
// neighbour table shows for an address it could not resolve. Takes ':' or '-' between
// the bytes, as Linux and Windows print them.
QString normalHardwareAddress(const QString &text);
QString hardwareAddressFromBytes(const unsigned char *bytes, int length);

} // namespace devicelink
