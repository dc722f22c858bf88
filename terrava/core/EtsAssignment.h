#pragma once

#include "terrava/core/ConfigImage.h"
#include "terrava/core/EtsExport.h"

#include <QList>
#include <QString>
#include <optional>

namespace terrava {

// What a group-address field's object is on the bus: its datapoint type's main type, the
// usual subtype, and its size ("1 Bit", "4 Bit", "1 Byte").
struct EtsFieldType {
    int main = 0;
    int sub = 0;
    QString size;

    EtsDatapointType usual() const { return {main, sub}; }
};

// Switching: DPST-1-1; dimming: DPST-3-7; value: DPST-5-1; status 1 bit: DPST-1-1; status
// 1 byte: DPST-5-1.
EtsFieldType etsFieldType(GroupKind kind);
// The kind of a group-address slot's field.
GroupKind groupKindOfSlot(int slot);

// The caption of a slot's field in ETS, stable because import finds fields by it:
// "Kanal 1 Schalten 1", "Kanal 2 Dimmen 3", "Kanal 3 Wert 5", "Kanal 4 Status 1 Bit",
// "Kanal 4 Status 1 Byte".
QString etsCaption(int slot);
// The group address's name in ETS: "NAME CAPTION" ("Saal Kanal 1 Schalten 1"), the caption
// alone for an empty name.
QString etsName(const QString &name, int slot);
// Names compared as import compares them: case and runs of blanks do not count.
QString foldedName(const QString &name);

// Whether an entry's types fit a field: nothing for entries without any type read.
bool etsTypeFits(GroupKind kind, const EtsEntry &entry);

// One field that an export fills.
struct EtsAssigned {
    int slot = 0;
    EtsAddress address;
    const EtsEntry *entry = nullptr; // into the export the assignment was made from
    GroupAddress before = 0;         // what the field held
    bool changes() const { return before != address.value(); }
};

// The group-address fields of a configuration filled from an ETS export. A field takes
// the entry whose Description holds the field's data name as a whole word ("Ch1Sw1"),
// where several do those whose name begins with the name; else the entry whose name is
// etsName(name, slot), compared by foldedName. An entry's address must be in range, in
// main groups 0-15 and of a type that fits the field; two different addresses for one
// field are refused. Entries of other trades are never looked at.
struct EtsAssignment {
    QList<EtsAssigned> assigned; // slot order, refused fields left out
    QStringList refusals;        // each names field and address; any of them: nothing is written
    QStringList warnings;        // written all the same

    bool refused() const { return !refusals.isEmpty(); }
    // The image with the assigned fields filled; the others keep what they hold.
    ConfigImage applied(const ConfigImage &image) const;
    // "Ch1Sw1  1/0/1  Saal Kanal 1 Schalten 1  DPST-1-1"
    static QString line(const EtsAssigned &a);
};

EtsAssignment assignEtsAddresses(const ConfigImage &image, const EtsExport &ets, const QString &name);

// How an address a field holds stands in an export.
struct EtsFieldStatus {
    enum class State { Empty, Known, Missing, Misfit };
    State state = State::Empty;
    const EtsEntry *entry = nullptr; // Known and Misfit: the export's (first unfitting) entry
    // "Saal Kanal 1 Schalten 1 (DPST-1-1)", "3/0/1 fehlt im ETS-Export", "... hat den Typ
    // DPST-5-1, das Feld nimmt DPT 1 (1 Bit)"; "" for an empty field.
    QString text;
    // The same without the address in front: "„Saal Kanal 1 Schalten 1“, DPST-1-1", "fehlt im
    // ETS-Export", "hat im ETS-Export den Typ ..."; for a page that shows the address beside it.
    QString detail;
    // A field that a site check and the window mark: the export lacks its address, or its type does not fit.
    bool marked() const { return state == State::Missing || state == State::Misfit; }
};

// The address value of a slot's field (0: empty) against the export.
EtsFieldStatus etsFieldStatus(const EtsExport &ets, int slot, GroupAddress value);

// "Ch1Sw1 (Kanal 1 Schalten 1)"
QString etsFieldLabel(int slot);

} // namespace terrava
