#include "terrava/core/ConfigFields.h"

#include "terrava/core/ConfigImage.h"

namespace terrava {

namespace {
const QString kEmptyGroup = QStringLiteral("  . .   ");
} // namespace

QString *ConfigField::text(WindowValues &v) const
{
    return const_cast<QString *>(text(static_cast<const WindowValues &>(v)));
}

const QString *ConfigField::text(const WindowValues &v) const
{
    switch (m_slot) {
    case Slot::IpAddress: return &v.ipAddress;
    case Slot::Subnet: return &v.subnet;
    case Slot::Gateway: return &v.gateway;
    case Slot::KnxAddr: return &v.knxAddr;
    case Slot::DeviceName: return &v.deviceName;
    case Slot::Release: return &v.release;
    case Slot::Volume: return &v.volume[size_t(m_index)];
    case Slot::Level: return &v.level[size_t(m_index)];
    case Slot::Group: return &v.groups[size_t(m_index)];
    case Slot::Dhcp:
    case Slot::AutoMode:
    case Slot::PrioMaster: break;
    }
    return nullptr;
}

bool *ConfigField::check(WindowValues &v) const
{
    return const_cast<bool *>(check(static_cast<const WindowValues &>(v)));
}

const bool *ConfigField::check(const WindowValues &v) const
{
    switch (m_slot) {
    case Slot::Dhcp: return &v.dhcp;
    case Slot::AutoMode: return &v.autoMode[size_t(m_index)];
    case Slot::PrioMaster: return &v.prioMaster[size_t(m_index)];
    default: return nullptr;
    }
}

QString ConfigField::shown(const WindowValues &v) const
{
    switch (control) {
    case Control::CheckBox: return *check(v) ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    case Control::PlainText: return *text(v);
    case Control::Masked: break;
    }
    return shownText(fitFieldText(kind, *text(v)));
}

QString ConfigGrid::columnCaption(int column)
{
    return column == kColumns - 1 ? QStringLiteral("Channel Master") : QStringLiteral("Channel %1").arg(column + 1);
}

QString ConfigGrid::rowCaption(int row)
{
    static const char *const captions[kRows] = {"Automatik", "Priorität-Master", "Lautstärke", "Pegel", "Schalten",
                                                "Dimmen", "Wert", "Status 1 Bit", "Status 1 Byte"};
    return row >= 0 && row < kRows ? QString::fromUtf8(captions[row]) : QString();
}

int ConfigGrid::fieldsPerCell(int row)
{
    switch (row) {
    case SwitchRow: return groupAddressesPerChannel(GroupKind::Switch);
    case DimRow: return groupAddressesPerChannel(GroupKind::Dim);
    case ValueRow: return groupAddressesPerChannel(GroupKind::Value);
    default: return 1;
    }
}

QString ConfigGrid::cellCaption(int row, int number)
{
    return fieldsPerCell(row) > 1 ? rowCaption(row) + QLatin1Char(' ') + QString::number(number) : rowCaption(row);
}

ConfigGrid::Row ConfigGrid::groupRow(GroupKind kind)
{
    switch (kind) {
    case GroupKind::Switch: return SwitchRow;
    case GroupKind::Dim: return DimRow;
    case GroupKind::Value: return ValueRow;
    case GroupKind::Bit: return BitRow;
    case GroupKind::Byte: return ByteRow;
    }
    return SwitchRow;
}

const std::vector<ConfigField> &configFields()
{
    static const std::vector<ConfigField> fields = [] {
        using C = ConfigField::Control;
        using S = ConfigField::Slot;
        std::vector<ConfigField> f;
        // Adds the field with its control, image bytes and start-up text to the place it was given.
        auto add = [&f](ConfigField field, const QString &name, C control, FieldKind kind, int offset, int size,
                        const QString &startup, S slot, int index) {
            field.index = int(f.size());
            field.name = name;
            field.control = control;
            field.kind = kind;
            field.offset = offset;
            field.size = size;
            field.startup = startup;
            field.m_slot = slot;
            field.m_index = index;
            f.push_back(field);
        };
        // A field of the network block, under its caption.
        auto network = [&add](NetworkRow row, const QString &name, const QString &caption, C control, FieldKind kind,
                              int offset, int size, const QString &startup, S slot, const QString &unit = QString()) {
            ConfigField field;
            field.caption = caption;
            field.unit = unit;
            field.area = ConfigField::Area::Network;
            field.row = int(row);
            add(field, name, control, kind, offset, size, startup, slot, 0);
        };
        // A field of the grid, captioned by its column and row ("Channel 2 / Schalten 3").
        auto grid = [&add](int column, int row, int number, const QString &name, C control, FieldKind kind, int offset,
                           int size, const QString &startup, S slot, int index) {
            ConfigField field;
            field.caption = ConfigGrid::columnCaption(column) + QStringLiteral(" / ") + ConfigGrid::cellCaption(row, number);
            field.area = ConfigField::Area::Grid;
            field.column = column;
            field.row = row;
            field.number = number;
            add(field, name, control, kind, offset, size, startup, slot, index);
        };
        const QString number = QStringLiteral("20");
        network(NetworkRow::DeviceName, QStringLiteral("DeviceName"), QStringLiteral("Gerätename"), C::PlainText,
                FieldKind::Number, ConfigImage::kNameOffset, ConfigImage::kNameSize, QStringLiteral("4_fold_Quv"),
                S::DeviceName);
        network(NetworkRow::Dhcp, QStringLiteral("DHCP"), QStringLiteral("DHCP"), C::CheckBox, FieldKind::Number,
                ConfigImage::kDhcpOffset, 1, QString(), S::Dhcp);
        network(NetworkRow::IpAddress, QStringLiteral("IP_Address"), QStringLiteral("IP-Adresse"), C::Masked,
                FieldKind::Ipv4, ConfigImage::kIpAddressOffset, 4, QStringLiteral("192.168.001.250"), S::IpAddress);
        network(NetworkRow::Subnet, QStringLiteral("Subnet"), QStringLiteral("Subnet"), C::Masked, FieldKind::Ipv4,
                ConfigImage::kSubnetOffset, 4, QStringLiteral("255.255.255.000"), S::Subnet);
        network(NetworkRow::Gateway, QStringLiteral("Gateway"), QStringLiteral("Gateway"), C::Masked, FieldKind::Ipv4,
                ConfigImage::kGatewayOffset, 4, QStringLiteral("192.168.001.001"), S::Gateway);
        network(NetworkRow::KnxAddr, QStringLiteral("KNXAddr"), QStringLiteral("KNX phy.Adresse"), C::Masked,
                FieldKind::Individual, ConfigImage::kIndividualAddressOffset, 2, QStringLiteral("15.15.255"),
                S::KnxAddr);
        network(NetworkRow::Release, QStringLiteral("Release"), QStringLiteral("Umschaltpause"), C::Masked,
                FieldKind::Number, ConfigImage::kReleaseOffset, 1, number, S::Release, QStringLiteral("s"));
        for (int c = 1; c <= ConfigImage::kChannels; ++c) {
            const QString ch = QStringLiteral("Ch%1").arg(c);
            const int column = c - 1;
            const int flags = ConfigImage::channelFlagsOffset(c);
            grid(column, ConfigGrid::AutoRow, 1, ch + QStringLiteral("Auto"), C::CheckBox, FieldKind::Number, flags, 1,
                 QString(), S::AutoMode, c - 1);
            grid(column, ConfigGrid::PrioRow, 1, ch + QStringLiteral("Prio"), C::CheckBox, FieldKind::Number, flags, 1,
                 QString(), S::PrioMaster, c - 1);
            grid(column, ConfigGrid::VolumeRow, 1, ch + QStringLiteral("Vol"), C::Masked, FieldKind::Number,
                 ConfigImage::volumeOffset(c), 2, number, S::Volume, c - 1);
            grid(column, ConfigGrid::LevelRow, 1, ch + QStringLiteral("Lev"), C::Masked, FieldKind::Number,
                 ConfigImage::levelOffset(c), 2, number, S::Level, c - 1);
            for (GroupKind kind : {GroupKind::Switch, GroupKind::Dim, GroupKind::Value, GroupKind::Bit, GroupKind::Byte}) {
                for (int n = 1; n <= groupAddressesPerChannel(kind); ++n) {
                    const int slot = groupSlot(kind, c, n);
                    grid(column, ConfigGrid::groupRow(kind), n, groupFieldName(slot), C::Masked, FieldKind::Group,
                         ConfigImage::groupOffset(slot), 2, kEmptyGroup, S::Group, slot);
                }
            }
        }
        grid(ConfigGrid::kColumns - 1, ConfigGrid::LevelRow, 1, QStringLiteral("ChMLev"), C::Masked, FieldKind::Number,
             ConfigImage::kMasterLevelOffset, 2, number, S::Level, ConfigImage::kMasterChannel - 1);
        return f;
    }();
    return fields;
}

const ConfigField *configField(const QString &name)
{
    for (const ConfigField &f : configFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

const ConfigField *configFieldAt(int offset)
{
    for (const ConfigField &f : configFields())
        if (offset >= f.offset && offset < f.offset + f.size)
            return &f;
    return nullptr;
}

const ConfigField &configField(NetworkRow row)
{
    for (const ConfigField &f : configFields())
        if (f.area == ConfigField::Area::Network && f.row == int(row))
            return f;
    Q_UNREACHABLE();
}

const ConfigField &configField(int column, ConfigGrid::Row row, int number)
{
    for (const ConfigField &f : configFields())
        if (f.area == ConfigField::Area::Grid && f.column == column && f.row == row && f.number == number)
            return f;
    Q_UNREACHABLE();
}

QString groupFieldName(int slot)
{
    const std::optional<DecodedGroupSlot> owner = decodeGroupSlot(slot);
    if (!owner)
        return QString();
    static const char *const kinds[] = {"Sw", "Dim", "Val", "Bit", "Byt"}; // in the order of GroupKind
    QString name = QStringLiteral("Ch") + QString::number(owner->channel) + QLatin1String(kinds[int(owner->kind)]);
    if (groupAddressesPerChannel(owner->kind) > 1)
        name += QString::number(owner->number);
    return name;
}

WindowValues startupWindowValues()
{
    WindowValues v;
    for (const ConfigField &f : configFields())
        if (QString *text = f.text(v))
            *text = f.startup;
    return v;
}

} // namespace terrava
