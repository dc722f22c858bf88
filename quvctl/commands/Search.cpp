// quvctl search: the configuration program's search through every adapter, its answers as
// lines or as JSON.
#include "devicelink/SearchNotes.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "Jede Antwort ist eine Zeile, durch Tabulatoren getrennt: die Adresse, die das Gerät nennt,\n"
        "seine beiden Texte, der Adapter, über den die Antwort kam, mit der Adresse dieses Computers\n"
        "darauf, die Hardware-Adresse des Geräts aus der Nachbartabelle (ARP) dieses Computers (\"-\",\n"
        "wenn sie dort nicht steht, etwa bei einem Gerät hinter einem Router) und die Markierungen\n"
        "wie im Fenster (\"-\" für keine), z. B. \"anderes Netz: dieser Computer hat keine Adresse in\n"
        "192.168.50.0/24\" für ein Gerät, das nur über diesen Adapter erreicht wird. Antwortet ein\n"
        "Gerät zweimal, steht es zweimal in der Liste.\n"
        "\n"
        "Antworten mehrere Geräte unter einer Adresse, steht auf der Fehlerausgabe z. B. \"Achtung: 2\n"
        "Geräte antworten unter 192.168.1.250.\"; der Rückgabewert bleibt. Antwortet kein Gerät, stehen\n"
        "dort die Adapter, über die gefragt wurde, und die üblichen Ursachen; Rückgabewert 1.\n"
        "Ein Adapter, über den nicht gesendet werden kann, wird genannt und übersprungen.\n"
        "\n"
        "Gesendet wird \"QUV_SEARCH_REQUEST\" von Port %1 an 255.255.255.255, Port %1, einmal über\n"
        "jeden aktiven Netzwerkadapter mit IPv4-Adresse (nicht über Loopback und nicht über Punkt-zu-\n"
        "Punkt-Verbindungen wie ein VPN), so dass auch ein Gerät mit einer Werksadresse in einem\n"
        "anderen Netz die Suche hört; die Antworten sind \"QUV_SEARCH_RESPONSE\". Die Suche endet,\n"
        "wenn die Wartezeit lang kein Datagramm kam.\n")
        .arg(devicelink::kDevicePort);
}

// Keeps a column from being empty, so that a missing adapter or mark is visible in the
// tab-separated line.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// An answer without an adapter gives an empty text, not a pair of empty brackets; the caller turns
// that into a dash.
QString adapterText(const SearchAnswer &a)
{
    return a.adapter.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(a.adapter, a.adapterAddress.toString());
}

int search(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 0, 0);
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs, true);

    const SiteSearchResult found = searchSite(context, options, devicelink::Discovery::For::Configuration);
    const std::vector<SearchAnswer> &answers = found.answers;

    if (args.has(QStringLiteral("json"))) {
        QJsonArray list;
        for (const SearchAnswer &a : answers) {
            QJsonObject o{{QStringLiteral("address"), a.address.toString()},
                          {QStringLiteral("addressText"), a.addressText},
                          {QStringLiteral("text1"), a.text1},
                          {QStringLiteral("text2"), a.text2},
                          {QStringLiteral("entry"), a.entry},
                          {QStringLiteral("sender"), a.sender.toString()},
                          {QStringLiteral("hardwareAddress"),
                           a.hardwareAddress.isEmpty() ? QJsonValue() : QJsonValue(a.hardwareAddress)},
                          {QStringLiteral("unitsAtAddress"), a.unitsAtAddress},
                          {QStringLiteral("marks"), QJsonArray::fromStringList(a.marks)}};
            if (!a.adapter.isEmpty()) {
                o.insert(QStringLiteral("adapter"), a.adapter);
                o.insert(QStringLiteral("adapterAddress"), a.adapterAddress.toString());
            }
            if (!a.foreignNetwork.isEmpty())
                o.insert(QStringLiteral("foreignNetwork"), a.foreignNetwork);
            list.append(o);
        }
        console.out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
    } else {
        for (const SearchAnswer &a : answers) {
            console.out << a.addressText << QLatin1Char('\t') << a.text1 << QLatin1Char('\t') << a.text2
                        << QLatin1Char('\t') << orDash(adapterText(a)) << QLatin1Char('\t')
                        << orDash(a.hardwareAddress) << QLatin1Char('\t')
                        << orDash(a.marks.join(QStringLiteral("; "))) << QLatin1Char('\n');
        }
    }
    std::set<quint32> warned;
    for (const SearchAnswer &a : answers) {
        if (a.unitsAtAddress > 1 && warned.insert(a.address.toIPv4Address()).second)
            console.err << devicelink::doubledAddressWarning(a.unitsAtAddress, a.address) << QLatin1Char('\n');
    }
    if (answers.empty()) {
        console.err << emptySearchText(found) << QLatin1Char('\n');
        return ExitDevice;
    }
    return ExitOk;
}

} // namespace

Command searchCommand()
{
    return {QStringLiteral("search"),
            {QString()},
            QStringLiteral("Findet die Geräte im Netz, über jeden Netzwerkadapter, wie \"Suchen\" im "
                           "Konfigurationsfenster, und nennt je Gerät Adresse, Texte, Adapter und Hardware-Adresse."),
            QStringLiteral("quvctl search --interface lan"),
            QList<OptionRow>{timeoutRow(QStringLiteral("Wartezeit nach dem letzten Datagramm"), devicelink::kConfigGateMs)}
                + searchRows()
                + QList<OptionRow>{
                    {{QStringLiteral("json")}, QString(),
                     QStringLiteral("die Antworten als JSON-Liste, je Antwort auch \"adapter\", \"adapterAddress\", "
                                    "\"hardwareAddress\" (null, wenn nicht bekannt), \"foreignNetwork\" (nur bei "
                                    "einem Gerät in einem anderen Netz), \"unitsAtAddress\" und \"marks\"")}}
                + testPortRows(devicelink::kDevicePort)
                + QList<OptionRow>{{{QStringLiteral("broadcast")}, QStringLiteral("A.B.C.D"),
                                    QStringLiteral("Ziel statt 255.255.255.255, einmal gesendet, wie die "
                                                   "Routing-Tabelle es bestimmt"),
                                    QVariant(), testHeading()}},
            details(),
            ReachesDevices,
            QString(),
            search};
}

} // namespace quvctl
