#include "devicelink/SearchNotes.h"

namespace devicelink {

namespace {

// A free address in the network to suggest for the adapter: host 10, or 11 when the unit
// has 10.
QHostAddress suggestedAddress(const QHostAddress &unit, int prefixLength)
{
    // The clamp keeps the shift below between 2 and 24, always less than the 32 bits of the
    // number.
    const int bits = qBound(8, prefixLength, 30);
    const quint32 mask = ~quint32(0) << (32 - bits);
    const quint32 base = unit.toIPv4Address() & mask;
    quint32 candidate = base + 10;
    if (candidate == unit.toIPv4Address())
        ++candidate;
    return QHostAddress(candidate);
}

QString maskText(int prefixLength)
{
    const int bits = qBound(0, prefixLength, 32);
    // Shifting a 32-bit number by 32 is undefined, so prefix 0 is handled apart. Prefix 24 shifts
    // by 8 and gives 255.255.255.0.
    return QHostAddress(bits == 0 ? 0u : ~quint32(0) << (32 - bits)).toString();
}

int prefixOf(const QString &network)
{
    return network.section(QLatin1Char('/'), 1).toInt();
}

} // namespace

QString doubledAddressText(int units, const QHostAddress &address)
{
    return QStringLiteral("%1 Geräte antworten unter %2").arg(units).arg(address.toString());
}

QString doubledAddressWarning(int units, const QHostAddress &address)
{
    return QStringLiteral("Achtung: %1.").arg(doubledAddressText(units, address));
}

QString doubledAddressRefusal(int units, const QHostAddress &address)
{
    return doubledAddressText(units, address)
        + QStringLiteral(": ein Gerät abtrennen und ihm eine eigene Adresse geben, dann erneut");
}

QString doubledAddressReason()
{
    return QStringLiteral("mehrere Geräte unter dieser Adresse");
}

QString doubledAddressQuestion(int units, const QHostAddress &address)
{
    return doubledAddressText(units, address) + QStringLiteral(". Nur eines davon wird erreicht. Trotzdem fortfahren?");
}

QString foreignNetworkText(const QString &network)
{
    return QStringLiteral("anderes Netz: dieser Computer hat keine Adresse in %1").arg(network);
}

QString answerToolTip(const AnswerMarks &marks)
{
    // Each line depends on its own mark, so an answer without marks gets an empty tooltip.
    QStringList lines;
    if (marks.adapter)
        lines << QStringLiteral("Adapter: %1, dieser Computer: %2").arg(marks.adapter->name, marks.adapter->address().toString());
    if (!marks.foreignNetwork.isEmpty())
        lines << foreignNetworkText(marks.foreignNetwork);
    return lines.join(QLatin1Char('\n'));
}

QString hardwareAddressText(const QString &hardwareAddress)
{
    return QStringLiteral("Hardware-Adresse: %1").arg(hardwareAddress);
}

QStringList emptySearchLines(const std::vector<Adapter> &asked, const std::vector<SkippedAdapter> &skipped)
{
    QStringList lines{QStringLiteral("Kein Gerät hat geantwortet.")};
    if (asked.empty()) {
        lines << QStringLiteral("Gefragt: kein Netzwerkadapter mit IPv4-Adresse, nur das Standardnetz des Systems.");
    } else {
        QStringList labels;
        for (const Adapter &a : asked)
            labels << a.label();
        lines << QStringLiteral("Gefragt über: %1").arg(labels.join(QStringLiteral(", ")));
    }
    // One string with a line per skipped adapter: it is added as a single list entry, which may
    // therefore contain line breaks.
    const QString notAsked = skippedAdaptersText(skipped);
    if (!notAsked.isEmpty())
        lines << notAsked;
    lines << QStringLiteral("Mögliche Ursachen:")
          << QStringLiteral("– Eine Firewall blockiert das Programm. Unter Windows: das Programm für private Netzwerke zulassen.")
          << QStringLiteral("– Das Netzwerk ist als „Öffentlich“ eingestellt.")
          << QStringLiteral("– Kein Adapter ist im Netz der Geräte.")
          << QStringLiteral("– Die Geräte haben keinen Strom oder kein Kabel.");
    return lines;
}

QString skippedAdaptersText(const std::vector<SkippedAdapter> &skipped)
{
    QStringList lines;
    // Works on a copy, because replace changes the string in place. Line breaks in the error
    // become spaces so that each adapter stays on one line.
    for (const SkippedAdapter &s : skipped)
        lines << QStringLiteral("Nicht gefragt: %1: %2").arg(s.adapter.label(), QString(s.error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

QString foreignUnitMendText(const QHostAddress &unit, const AnswerMarks &marks)
{
    if (marks.foreignNetwork.isEmpty() || !marks.adapter)
        return QString();
    const int prefix = prefixOf(marks.foreignNetwork);
    return QStringLiteral("Das Gerät ist in einem anderen Netz: dieser Computer hat keine Adresse in %1.\n"
                          "Abhilfe: dem Adapter „%2“ eine Adresse in diesem Netz geben, z. B. %3 / %4, "
                          "und erneut versuchen.")
        .arg(marks.foreignNetwork, marks.adapter->name, suggestedAddress(unit, prefix).toString(), maskText(prefix));
}

QString silentForeignUnitText(const QHostAddress &unit, const AnswerMarks &marks)
{
    const QString mend = foreignUnitMendText(unit, marks);
    if (mend.isEmpty())
        return QString();
    return QStringLiteral("Keine Antwort von %1.\n").arg(unit.toString()) + mend;
}

QString newAddressWarning(const QHostAddress &newAddress, const QHostAddress &unit, const Discovery &discovery)
{
    // Keeping the present address is no conflict; without this test a listed unit would be
    // reported as another unit at its own address.
    if (newAddress.isNull() || newAddress == unit)
        return QString();
    if (discovery.unitsAt(newAddress) > 0)
        return QStringLiteral("Achtung: %1 ist schon die Adresse eines anderen Geräts der Liste.").arg(newAddress.toString());
    // An adapter can have several IPv4 addresses, so each is compared; the first match names its
    // adapter. The device list was asked before, so its warning wins when both apply.
    for (const Adapter &a : discovery.asked()) {
        for (const InterfaceAddress &own : a.ipv4) {
            if (own.ip == newAddress)
                return QStringLiteral("Achtung: %1 ist eine Adresse dieses Computers (%2).").arg(newAddress.toString(), a.name);
        }
    }
    return QString();
}

} // namespace devicelink
