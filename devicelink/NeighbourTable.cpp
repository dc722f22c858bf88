#include "devicelink/NeighbourTable.h"

#include "common/DottedQuad.h"
#include "devicelink/UnitIdentity.h"

#include <QFile>
#include <QList>
#include <QNetworkInterface>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
#endif

namespace devicelink {

namespace {

// /proc/net/arp's flag of an entry whose hardware address is resolved (ATF_COM).
constexpr uint kArpComplete = 0x2;
// An ARP table holds a few hundred lines at most; more is not a neighbour table.
constexpr qint64 kMaxArpTableBytes = 4 * 1024 * 1024;

} // namespace

std::vector<Neighbour> parseProcNetArp(QByteArrayView text, const std::function<int(const QString &)> &interfaceIndex)
{
    std::vector<Neighbour> out;
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    // The first line names the columns: IP address, HW type, Flags, HW address, Mask, Device.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const std::optional<QHostAddress> ip = quv::parseDottedQuad(QString::fromLatin1(fields[0]));
        bool ok = false;
        const uint flags = fields[2].toUInt(&ok, 16);
        if (!ip || !ok || (flags & kArpComplete) == 0)
            continue;
        const QString hardware = normalHardwareAddress(QString::fromLatin1(fields[3]));
        if (hardware.isEmpty())
            continue;
        out.push_back({*ip, interfaceIndex ? interfaceIndex(QString::fromLatin1(fields[5])) : 0, hardware});
    }
    return out;
}

QString hardwareAddressOf(const std::vector<Neighbour> &table, const QHostAddress &ip, int interfaceIndex)
{
    QString found;
    for (const Neighbour &n : table) {
        if (n.ip != ip)
            continue;
        if (interfaceIndex > 0 && n.interfaceIndex > 0 && n.interfaceIndex != interfaceIndex)
            continue;
        if (interfaceIndex > 0 && n.interfaceIndex == interfaceIndex)
            return n.hardwareAddress;
        if (!found.isEmpty() && found != n.hardwareAddress)
            return QString();
        found = n.hardwareAddress;
    }
    return found;
}

#ifdef Q_OS_WIN

std::vector<Neighbour> systemNeighbours()
{
    std::vector<Neighbour> out;
    PMIB_IPNET_TABLE2 table = nullptr;
    if (GetIpNetTable2(AF_INET, &table) != NO_ERROR || !table)
        return out;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2 &row = table->Table[i];
        if (row.State == NlnsUnreachable || row.State == NlnsIncomplete || row.Address.si_family != AF_INET)
            continue;
        const QString hardware = hardwareAddressFromBytes(row.PhysicalAddress, int(row.PhysicalAddressLength));
        if (hardware.isEmpty())
            continue;
        out.push_back({QHostAddress(ntohl(row.Address.Ipv4.sin_addr.s_addr)), int(row.InterfaceIndex), hardware});
    }
    FreeMibTable(table);
    return out;
}

#else

std::vector<Neighbour> systemNeighbours()
{
    QFile file(QStringLiteral("/proc/net/arp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseProcNetArp(file.read(kMaxArpTableBytes),
                           [](const QString &name) { return QNetworkInterface::interfaceIndexFromName(name); });
}

#endif

} // namespace devicelink
