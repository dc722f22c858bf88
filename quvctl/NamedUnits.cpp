#include "quvctl/NamedUnits.h"

#include "devicelink/SearchNotes.h"
#include "devicelink/SilenceTexts.h"
#include "quvctl/SiteSearch.h"

#include <algorithm>

namespace quvctl {

namespace {

bool isLoopback(const DeviceAddress &device)
{
    return device.address.isLoopback();
}

} // namespace

NamedUnits NamedUnits::find(const CommandContext &context, const LinkOptions &options,
                            devicelink::Discovery::For program, const std::vector<DeviceAddress> &devices)
{
    NamedUnits units;
    if (std::all_of(devices.begin(), devices.end(), isLoopback))
        return units;
    units.m_answers = searchSite(context, options, program).answers;
    units.m_searched = true;
    return units;
}

int NamedUnits::unitsAt(const QHostAddress &address) const
{
    for (const SearchAnswer &a : m_answers)
        if (a.address == address)
            return a.unitsAtAddress;
    return 0;
}

void NamedUnits::refuseDoubled(const std::vector<DeviceAddress> &devices) const
{
    for (const DeviceAddress &device : devices) {
        const int units = unitsAt(device.address);
        if (units >= 2)
            throw Failure(ExitDevice, devicelink::doubledAddressRefusal(units, device.address));
    }
}

QString NamedUnits::silenceNote(const QHostAddress &address) const
{
    if (!m_searched)
        return QString();
    if (unitsAt(address) == 0)
        return devicelink::unitNotFoundMendText(address);
    return silenceNoteFor(m_answers, address);
}

OptionRow forceRow()
{
    return {{QStringLiteral("force")}, QString(),
            QStringLiteral("auch an eine Adresse senden, unter der mehrere Geräte antworten (nur eines davon wird "
                           "erreicht, welches, ist nicht bekannt)")};
}

QString namedUnitsHelp()
{
    return QStringLiteral(
        "Vor dem ersten Datagramm an ein Gerät wird gesucht wie mit \"quvctl search\" (nicht für\n"
        "Adressen 127.x.x.x dieses Computers). Ein Gerät, das antwortet, wird über den Adapter\n"
        "erreicht, über den seine Antwort kam, auch eines mit einer Adresse in einem anderen Netz.\n"
        "Antworten mehrere Geräte unter der Adresse, wird nichts gesendet (Rückgabewert 1):\n"
        "\"2 Geräte antworten unter 192.168.1.250: ein Gerät abtrennen und ihm eine eigene Adresse\n"
        "geben, dann erneut\". Bleibt das Gerät stumm, sagt die Meldung, worauf keine Antwort kam\n"
        "und was zu prüfen ist.\n");
}

} // namespace quvctl
