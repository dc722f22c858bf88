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

const std::vector<ConfigField> &configFields()
{
    static const std::vector<ConfigField> fields = [] {
        using C = ConfigField::Control;
        using S = ConfigField::Slot;
        std::vector<ConfigField> f;
        auto add = [&f](const QString &name, const QString &caption, C control, FieldKind kind, int offset, int size,
                        const QString &startup, S slot, int index = 0) {
            ConfigField field;
            field.name = name;
            field.caption = caption;
            field.control = control;
            field.kind = kind;
            field.offset = offset;
            field.size = size;
            field.startup = startup;
            field.m_slot = slot;
            field.m_index = index;
            f.push_back(field);
        };
        const QString number = QStringLiteral("20");
        add(QStringLiteral("DeviceName"), QStringLiteral("Gerätename"), C::PlainText, FieldKind::Number,
            ConfigImage::kNameOffset, ConfigImage::kNameSize, QStringLiteral("4_fold_Quv"), S::DeviceName);
        add(QStringLiteral("DHCP"), QStringLiteral("DHCP"), C::CheckBox, FieldKind::Number, ConfigImage::kDhcpOffset, 1,
            QString(), S::Dhcp);
        add(QStringLiteral("IP_Address"), QStringLiteral("IP-Adresse"), C::Masked, FieldKind::Ipv4,
            ConfigImage::kIpAddressOffset, 4, QStringLiteral("192.168.001.250"), S::IpAddress);
        add(QStringLiteral("Subnet"), QStringLiteral("Subnet"), C::Masked, FieldKind::Ipv4, ConfigImage::kSubnetOffset, 4,
            QStringLiteral("255.255.255.000"), S::Subnet);
        add(QStringLiteral("Gateway"), QStringLiteral("Gateway"), C::Masked, FieldKind::Ipv4, ConfigImage::kGatewayOffset,
            4, QStringLiteral("192.168.001.001"), S::Gateway);
        add(QStringLiteral("KNXAddr"), QStringLiteral("KNX phy.Adresse"), C::Masked, FieldKind::Individual,
            ConfigImage::kIndividualAddressOffset, 2, QStringLiteral("15.15.255"), S::KnxAddr);
        add(QStringLiteral("Release"), QStringLiteral("Umschaltpause"), C::Masked, FieldKind::Number,
            ConfigImage::kReleaseOffset, 1, number, S::Release);
        for (int c = 1; c <= ConfigImage::kChannels; ++c) {
            const QString ch = QStringLiteral("Ch%1").arg(c);
            const QString column = QStringLiteral("Channel %1 / ").arg(c);
            const int flags = ConfigImage::channelFlagsOffset(c);
            add(ch + QStringLiteral("Auto"), column + QStringLiteral("Automatik"), C::CheckBox, FieldKind::Number, flags,
                1, QString(), S::AutoMode, c - 1);
            add(ch + QStringLiteral("Prio"), column + QStringLiteral("Priorität-Master"), C::CheckBox, FieldKind::Number,
                flags, 1, QString(), S::PrioMaster, c - 1);
            add(ch + QStringLiteral("Vol"), column + QStringLiteral("Lautstärke"), C::Masked, FieldKind::Number,
                ConfigImage::volumeOffset(c), 2, number, S::Volume, c - 1);
            add(ch + QStringLiteral("Lev"), column + QStringLiteral("Pegel"), C::Masked, FieldKind::Number,
                ConfigImage::levelOffset(c), 2, number, S::Level, c - 1);
            const struct {
                GroupKind kind;
                const char *caption;
                int count;
            } rows[] = {{GroupKind::Switch, "Schalten", 5}, {GroupKind::Dim, "Dimmen", 5}, {GroupKind::Value, "Wert", 5},
                        {GroupKind::Bit, "Status 1 Bit", 1},  {GroupKind::Byte, "Status 1 Byte", 1}};
            for (const auto &row : rows) {
                for (int n = 1; n <= row.count; ++n) {
                    const int slot = groupSlot(row.kind, c, n);
                    QString caption = column + QString::fromUtf8(row.caption);
                    if (row.count > 1)
                        caption += QLatin1Char(' ') + QString::number(n);
                    add(groupFieldName(slot), caption, C::Masked, FieldKind::Group, ConfigImage::groupOffset(slot), 2,
                        kEmptyGroup, S::Group, slot);
                }
            }
        }
        add(QStringLiteral("ChMLev"), QStringLiteral("Channel Master / Pegel"), C::Masked, FieldKind::Number,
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

WindowValues startupWindowValues()
{
    WindowValues v;
    for (const ConfigField &f : configFields())
        if (QString *text = f.text(v))
            *text = f.startup;
    return v;
}

} // namespace terrava
