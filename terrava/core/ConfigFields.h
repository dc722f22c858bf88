#pragma once

#include "terrava/core/FieldRules.h"
#include "terrava/core/ImageCodec.h"

#include <QString>
#include <vector>

namespace terrava {

// One field of the configuration window: its data name (the object name, and the member
// name of the JSON form), its caption as the window labels it, what kind of control it is,
// the image bytes it is encoded into, and the text it starts with.
struct ConfigField {
    enum class Control { CheckBox, PlainText, Masked };

    QString name;    // "Ch1Vol", "IP_Address", "Ch2Sw3"
    QString caption; // "Channel 1 / Lautstärke", "IP-Adresse", "Channel 2 / Schalten 3"
    Control control = Control::Masked;
    FieldKind kind = FieldKind::Number; // of a masked field
    int offset = 0;  // first image byte
    int size = 0;    // image bytes (a channel's two check boxes share one byte)
    QString startup; // the window's start-up text ("" for a check box: unticked)

    // Where the field's value lives in a WindowValues.
    QString *text(WindowValues &values) const;
    const QString *text(const WindowValues &values) const;
    bool *check(WindowValues &values) const;
    const bool *check(const WindowValues &values) const;

    // The value as the window shows it: "[x]"/"[ ]", the masked field's text with blanks
    // as "_", the plain text as it is.
    QString shown(const WindowValues &values) const;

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

} // namespace terrava
