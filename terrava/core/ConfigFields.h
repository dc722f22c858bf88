#pragma once

#include "terrava/core/FieldMask.h"
#include "terrava/core/WindowValues.h"

#include <QString>
#include <vector>

namespace terrava {

// The channel grid of the configuration window: a column for each channel and one for the
// master level, a row for each setting. A row of group addresses holds several fields in each
// of its cells, one below the other ("Schalten 1" to "Schalten 5").
struct ConfigGrid {
    static constexpr int kColumns = 5; // channels 1..4, then the master
    enum Row { AutoRow, PrioRow, VolumeRow, LevelRow, SwitchRow, DimRow, ValueRow, BitRow, ByteRow, kRows };

    static QString columnCaption(int column); // "Channel 1" .. "Channel 4", "Channel Master"
    static QString rowCaption(int row);       // "Automatik" .. "Status 1 Byte"
    // How many fields a cell of the row holds: 5 in the switching, dimming and value rows, else 1.
    static int fieldsPerCell(int row);
    // The caption of a field within its column: the row's, numbered where a cell holds
    // several ("Schalten 3", "Pegel").
    static QString cellCaption(int row, int number);
    // The row of a kind of group address.
    static Row groupRow(GroupKind kind);
};

// The block right of the grid: one field below the other, each under its caption (DHCP's
// caption is its check box's text).
enum class NetworkRow { Release, Dhcp, IpAddress, Subnet, Gateway, KnxAddr, DeviceName };

// One field of the configuration window: its data name (the object name, and the member
// name of the JSON form), its caption as the window labels it, what kind of control it is,
// where the window shows it, the image bytes it is encoded into, and the text it starts with.
struct ConfigField {
    enum class Control { CheckBox, PlainText, Masked };
    enum class Area { Grid, Network };

    int index = 0;   // in configFields()
    QString name;    // "Ch1Vol", "IP_Address", "Ch2Sw3"
    QString caption; // "Channel 1 / Lautstärke", "IP-Adresse", "Channel 2 / Schalten 3"
    QString unit;    // after the field: "s" after the switching pause, else ""
    Control control = Control::Masked;
    FieldKind kind = FieldKind::Number; // of a masked field
    int offset = 0;  // first image byte
    int size = 0;    // image bytes (a channel's two check boxes share one byte)
    QString startup; // the window's start-up text ("" for a check box: unticked)

    // Where the window shows it: in the grid, column 0..4, a ConfigGrid::Row and the number
    // 1..5 within the cell; in the network block, a NetworkRow (column 0, number 1).
    Area area = Area::Grid;
    int column = 0;
    int row = 0;
    int number = 1;

    // Where the field's value lives in a WindowValues.
    QString *text(WindowValues &values) const;
    const QString *text(const WindowValues &values) const;
    bool *check(WindowValues &values) const;
    const bool *check(const WindowValues &values) const;

    // The value as the window shows it: "[x]"/"[ ]", the masked field's text with blanks
    // as "_", the plain text as it is.
    QString shown(const WindowValues &values) const;

    // The group-address slot of a group-address field, -1 for any other field.
    int groupSlot() const { return m_slot == Slot::Group ? m_index : -1; }

private:
    friend const std::vector<ConfigField> &configFields();
    enum class Slot { Dhcp, IpAddress, Subnet, Gateway, KnxAddr, DeviceName, Release, AutoMode, PrioMaster, Volume,
                      Level, Group };
    Slot m_slot = Slot::Dhcp;
    int m_index = 0;
};

// Every field that goes into the image, in the order of the JSON form: the device name,
// the network block, the switching pause, then channel by channel (flags, volume, level,
// the switching, dimming and value addresses, the status addresses), then the master level.
const std::vector<ConfigField> &configFields();

// The field of a data name; nullptr for none.
const ConfigField *configField(const QString &name);

// The field an image byte belongs to; nullptr for the bytes of no field (the multicast address).
const ConfigField *configFieldAt(int offset);

// The field of the network block's row.
const ConfigField &configField(NetworkRow row);
// The field of the grid's column, row and number in the cell (1 where a cell holds one).
const ConfigField &configField(int column, ConfigGrid::Row row, int number);

// Object name of the group-address field of a slot: "Ch1Sw1" .. "Ch4Val5", "Ch1Bit" ..
// "Ch4Bit", "Ch1Byt" .. "Ch4Byt".
QString groupFieldName(int slot);

// The texts the window's fields start with, before fitting, from the table of fields:
// "192.168.001.250", "15.15.255", "4_fold_Quv", "20" in the number fields, "  . .   " in
// the group-address fields; no box ticked. (From the table.)
WindowValues startupWindowValues();

} // namespace terrava
