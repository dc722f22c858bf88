// quvctl search: the configuration program's search, its answers as lines or as JSON.
#include "quvctl/SearchLink.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl search [--timeout MS] [--all-interfaces] [--json]\n"
        "\n"
        "Sendet \"QUV_SEARCH_REQUEST\" von Port 5044 an 255.255.255.255, Port 5044, und zeigt jede\n"
        "Antwort \"QUV_SEARCH_RESPONSE\" als eine Zeile: die Adresse, die das Gerät nennt, und seine\n"
        "beiden Texte, durch Tabulatoren getrennt. Die Suche endet, wenn MS Millisekunden lang kein\n"
        "Datagramm kam. Antwortet ein Gerät zweimal, steht es zweimal in der Liste.\n"
        "\n"
        "  --timeout MS           Wartezeit nach dem letzten Datagramm (Vorgabe 2000)\n"
        "  --all-interfaces       die Suche auch an die Broadcast-Adresse jeder aktiven IPv4-\n"
        "                         Schnittstelle senden (255.255.255.255 verlässt den Rechner nur über\n"
        "                         eine); jedes Gerät erscheint dann einmal, mit der Schnittstelle,\n"
        "                         deren Netz seine Antwort kam\n"
        "  --json                 die Antworten als JSON-Liste\n"
        "\n")
        + testOptionsHelp()
        + QStringLiteral("  --broadcast A.B.C.D    Ziel statt 255.255.255.255\n\n") + exitCodesHelp();
}

int search(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 0, 0, QStringLiteral("quvctl search [--timeout MS] [--all-interfaces] [--json]"));
    const LinkOptions options = linkOptions(args, kConfigIntervalMs, true);
    const bool allInterfaces = args.has(QStringLiteral("all-interfaces"));

    SearchLink link(options);
    const std::vector<SearchAnswer> answers = searchDevices(link, devicelink::Discovery::For::Configuration,
                                                            allInterfaces, console, context.interfaces);

    if (args.has(QStringLiteral("json"))) {
        QJsonArray list;
        for (const SearchAnswer &a : answers) {
            QJsonObject o{{QStringLiteral("address"), a.address.toString()},
                          {QStringLiteral("addressText"), a.addressText},
                          {QStringLiteral("text1"), a.text1},
                          {QStringLiteral("text2"), a.text2},
                          {QStringLiteral("entry"), a.entry},
                          {QStringLiteral("sender"), a.sender.toString()}};
            if (allInterfaces)
                o.insert(QStringLiteral("interfaces"), QJsonArray::fromStringList(a.interfaces));
            list.append(o);
        }
        console.out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
    } else {
        for (const SearchAnswer &a : answers) {
            console.out << a.addressText << QLatin1Char('\t') << a.text1 << QLatin1Char('\t') << a.text2;
            if (allInterfaces)
                console.out << QLatin1Char('\t')
                            << (a.interfaces.isEmpty() ? QStringLiteral("-") : a.interfaces.join(QLatin1Char(',')));
            console.out << QLatin1Char('\n');
        }
    }
    if (answers.empty()) {
        console.err << QStringLiteral("Kein Gerät hat geantwortet (%1 ms gewartet).\n").arg(options.intervalMs);
        return ExitDevice;
    }
    return ExitOk;
}

} // namespace

Command searchCommand()
{
    return {QStringLiteral("search"), help(),
            linkOptionList()
                + QList<QCommandLineOption>{valueOption({QStringLiteral("broadcast")}),
                                            flagOption({QStringLiteral("all-interfaces")}),
                                            flagOption({QStringLiteral("json")})},
            search};
}

} // namespace quvctl
