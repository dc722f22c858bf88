#include "devicelink/UnitIdentity.h"

namespace devicelink {

namespace {

constexpr int kHardwareAddressBytes = 6;

void noteFirmwareChange(const UnitIdentity &before, const UnitIdentity &now, IdentityCheck &check)
{
    if (now.text2 != before.text2)
        check.notes << QStringLiteral("Firmware %1 → %2").arg(before.text2, now.text2);
}

void noteTextChanges(const UnitIdentity &before, const UnitIdentity &now, IdentityCheck &check)
{
    if (now.text1 != before.text1)
        check.notes << QStringLiteral("umbenannt: '%1' → '%2'").arg(before.text1, now.text1);
    noteFirmwareChange(before, now, check);
}

} // namespace

IdentityCheck checkIdentity(const UnitIdentity &before, const UnitIdentity &now)
{
    IdentityCheck check;
    if (!before.hardwareAddress.isEmpty() && !now.hardwareAddress.isEmpty()) {
        check.byHardware = true;
        if (before.hardwareAddress == now.hardwareAddress) {
            noteTextChanges(before, now, check);
            return check;
        }
        check.verdict = IdentityCheck::Verdict::AnotherUnit;
        check.reason = QStringLiteral("anderes Gerät: Hardware-Adresse %1 ('%2'), gesichert war %3 ('%4')")
                           .arg(now.hardwareAddress, now.text1, before.hardwareAddress, before.text1);
        return check;
    }
    if (now.address != before.address) {
        check.verdict = IdentityCheck::Verdict::AnotherUnit;
        check.reason = QStringLiteral("antwortet unter %1, gesichert war %2").arg(now.address.toString(), before.address.toString());
        return check;
    }
    if (now.text1 != before.text1) {
        check.verdict = IdentityCheck::Verdict::AnotherUnit;
        // Says why the name decided.
        const QString unknown = before.hardwareAddress.isEmpty() && now.hardwareAddress.isEmpty()
            ? QStringLiteral("Hardware-Adresse nicht bekannt")
            : before.hardwareAddress.isEmpty() ? QStringLiteral("Hardware-Adresse in der Sicherung nicht bekannt")
                                               : QStringLiteral("Hardware-Adresse des Geräts nicht bekannt");
        check.reason = QStringLiteral("antwortet als '%1', gesichert war '%2' (%3)").arg(now.text1, before.text1, unknown);
        return check;
    }
    noteFirmwareChange(before, now, check);
    return check;
}

QString hardwareAddressFromBytes(const unsigned char *bytes, int length)
{
    if (!bytes || length != kHardwareAddressBytes)
        return QString();
    bool zero = true;
    QStringList parts;
    for (int i = 0; i < length; ++i) {
        zero = zero && bytes[i] == 0;
        parts << QStringLiteral("%1").arg(uint(bytes[i]), 2, 16, QLatin1Char('0'));
    }
    return zero ? QString() : parts.join(QLatin1Char(':'));
}

QString normalHardwareAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QChar separator = trimmed.contains(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char(':');
    const QStringList parts = trimmed.split(separator);
    if (parts.size() != kHardwareAddressBytes)
        return QString();
    unsigned char bytes[kHardwareAddressBytes];
    for (int i = 0; i < kHardwareAddressBytes; ++i) {
        const QString &part = parts[i];
        const auto hex = [](QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); };
        if (part.size() != 2 || !hex(part[0]) || !hex(part[1]))
            return QString();
        bytes[i] = static_cast<unsigned char>(part.toUInt(nullptr, 16));
    }
    return hardwareAddressFromBytes(bytes, kHardwareAddressBytes);
}

} // namespace devicelink
