#include "quvctl/Commands.h"

#include "common/DottedQuad.h"
#include "devicelink/Discovery.h"
#include "devicelink/Keywords.h"
#include "quvctl/BackgroundWriter.h"
#include "quvctl/CommandArguments.h"
#include "quvctl/CommandLink.h"
#include "quvctl/ConfigFile.h"
#include "quvctl/ConfigText.h"
#include "quvctl/DeviceAddress.h"
#include "quvctl/DeviceBatch.h"
#include "quvctl/Failure.h"
#include "quvctl/Search.h"
#include "quvdirect/core/CommandSender.h"
#include "quvdirect/core/DirectCommand.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateSession.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/WindowValues.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <optional>
#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quvctl {

namespace {

constexpr int kConfigIntervalMs = devicelink::kReplyGateMs;    // the configuration program's gate
constexpr int kFirmwareIntervalMs = devicelink::kUpdateGateMs; // the updater's gate
constexpr int kMaxIntervalMs = 600000;

const QString kExitCodes = QStringLiteral(
    "Rückgabewerte:\n"
    "  0  erfolgreich\n"
    "  1  ein Gerät hat nicht rechtzeitig geantwortet, eine Übertragung oder Prüfung ist\n"
    "     fehlgeschlagen, oder die Suche hat kein Gerät gefunden\n"
    "  2  falscher Aufruf: Befehl, Option, Adresse oder Direktbefehl; es wurde nichts gesendet\n"
    "  3  Dateifehler: nicht lesbar oder schreibbar, zu kurz, keine gültige Firmware,\n"
    "     kein gültiges JSON oder ein Feldtext, der sich nicht umwandeln lässt\n"
    "  4  Netzwerkfehler: Port belegt oder Datagramm vom System abgewiesen\n");

const QString kAddressNote = QStringLiteral(
    "ADRESSE ist eine IPv4-Adresse in Punktschreibweise, jede Gruppe dezimal von 0 bis 255;\n"
    "führende Nullen sind erlaubt und bedeuten nie oktal (192.168.001.010 = 192.168.1.10).\n");

const QString kTestOptions = QStringLiteral(
    "Für Tests (nur über Loopback oder in einem eigenen Netz-Namensraum benutzen):\n"
    "  --port P               lokaler UDP-Port (Vorgabe 5044; 0 = vom System gewählt)\n"
    "  --device-port P        UDP-Port der Geräte (Vorgabe 5044)\n");

const QString kOverview = QStringLiteral(
    "quvctl - Quv4-Geräte von der Kommandozeile: Suche, Konfiguration, Firmware, Direktbefehle\n"
    "\n"
    "Aufruf: quvctl BEFEHL [OPTIONEN] [ARGUMENTE]\n"
    "\n"
    "Befehle:\n"
    "  search                           Geräte im Netz suchen\n"
    "  get ADRESSE -o DATEI.quv         Konfiguration eines Geräts in eine Datei laden\n"
    "  put ADRESSE DATEI.quv            Konfiguration aus einer Datei an ein Gerät senden\n"
    "  show DATEI.quv                   Konfiguration so zeigen, wie das Fenster sie zeigt\n"
    "  export DATEI.quv                 Konfiguration als lesbares JSON ausgeben\n"
    "  diff A B                         zwei Konfigurationen (Dateien oder Geräte) vergleichen\n"
    "  import DATEI.json -o DATEI.quv   JSON in eine Konfigurationsdatei umwandeln\n"
    "  flash FIRMWARE.fir ADRESSE...    Firmware übertragen, an ein Gerät nach dem anderen oder\n"
    "                                   mit --parallel N an bis zu N zugleich; --all: an alle\n"
    "  backup VERZEICHNIS               die Konfiguration aller gefundenen Geräte sichern\n"
    "  restore VERZEICHNIS              eine Sicherung an die Geräte zurücksenden\n"
    "  send ADRESSE BEFEHL...           Direktbefehle an ein Gerät senden (Port 5047)\n"
    "\n"
    "\"quvctl BEFEHL --help\" beschreibt einen Befehl und seine Optionen.\n"
    "\n")
    + kAddressNote + QLatin1Char('\n') + kExitCodes;

const QString kSearchHelp = QStringLiteral(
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
    + kTestOptions
    + QStringLiteral("  --broadcast A.B.C.D    Ziel statt 255.255.255.255\n\n") + kExitCodes;

const QString kGetHelp = QStringLiteral(
    "Aufruf: quvctl get ADRESSE -o DATEI.quv [--timeout MS]\n"
    "\n"
    "Sendet \"QUV_DOWNLOAD_REQ\" an das Gerät und schreibt die 218 Bytes seiner Antwort\n"
    "\"QUV_DOWNLOAD_ACK\" als Konfigurationsdatei. Die Datei wird erst ersetzt, wenn sie\n"
    "vollständig geschrieben ist.\n"
    "\n"
    "  -o, --output DATEI     die Konfigurationsdatei (nötig)\n"
    "  --timeout MS           Wartezeit ohne Datagramm, nach der das Gerät als stumm gilt\n"
    "                         (Vorgabe 2000)\n"
    "\n")
    + kAddressNote + QLatin1Char('\n') + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kPutHelp = QStringLiteral(
    "Aufruf: quvctl put ADRESSE DATEI.quv [--verify] [--change-ip] [--timeout MS]\n"
    "\n"
    "Sendet die Konfiguration so, wie das Konfigurationsfenster sie nach dem Öffnen der Datei\n"
    "hochlädt: \"QUV_PREPAR\", auf \"QUV_UPLOAD_READY\" das 235-Byte-Paket, auf \"QUV_UPLOAD_ACK\"\n"
    "\"QUV_START\". Meldet, welche Antwort nicht rechtzeitig kam.\n"
    "\n"
    "  --verify               danach die Konfiguration wieder laden und vergleichen; jede\n"
    "                         Abweichung wird mit Feld und Offset genannt (Rückgabewert 1)\n"
    "  --change-ip            bestätigt die Frage \"IP-Adresse verändern?\": ohne diese Option\n"
    "                         wird nichts gesendet, wenn die Datei bei ausgeschaltetem DHCP\n"
    "                         eine andere IP-Adresse als ADRESSE setzt\n"
    "  --timeout MS           Wartezeit ohne Datagramm je Schritt (Vorgabe 2000)\n"
    "\n")
    + kAddressNote + QLatin1Char('\n') + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kShowHelp = QStringLiteral(
    "Aufruf: quvctl show DATEI.quv\n"
    "\n"
    "Zeigt die Konfiguration mit den Beschriftungen des Konfigurationsfensters und den Texten,\n"
    "die seine Felder nach dem Öffnen der Datei zeigen (leere Stellen als \"_\").\n"
    "\n")
    + kExitCodes;

const QString kDiffHelp = QStringLiteral(
    "Aufruf: quvctl diff A B [--timeout MS]\n"
    "\n"
    "Vergleicht zwei Konfigurationen. A und B sind je eine Konfigurationsdatei oder die Adresse\n"
    "eines Geräts, dessen Konfiguration wie mit \"quvctl get\" geladen wird; ein Argument nur\n"
    "aus Ziffern und Punkten ist eine Adresse (eine Datei dieses Namens als ./NAME angeben).\n"
    "Je Feld, das das Konfigurationsfenster nach dem Öffnen anders zeigt, steht eine Zeile mit\n"
    "seiner Beschriftung, in der Reihenfolge der Felder, z. B.\n"
    "  Channel 2 / Schalten 3: 01.2.003 → __._.___\n"
    "Kontrollkästchen stehen als [x] oder [ ]. Weichen Bytes ab, die kein Feld zeigt oder das\n"
    "Fenster nicht behält (die Multicast-Adresse), nennt sie eine weitere Zeile mit Offset.\n"
    "Wie bei diff: Rückgabewert 0, wenn beide gleich sind, 1, wenn sie sich unterscheiden.\n"
    "\n"
    "  --timeout MS           Wartezeit ohne Datagramm je Gerät (Vorgabe 2000)\n"
    "\n")
    + kAddressNote + QLatin1Char('\n') + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kExportHelp = QStringLiteral(
    "Aufruf: quvctl export DATEI.quv [-o DATEI.json]\n"
    "\n"
    "Gibt die Konfiguration als JSON aus: \"Format\": \"Quv4-Konfig\", \"Version\": 1 und je Feld\n"
    "des Konfigurationsfensters ein Eintrag mit dem Namen des Felds (DeviceName, DHCP,\n"
    "IP_Address, Subnet, Gateway, KNXAddr, Release, Ch1Auto, Ch1Prio, Ch1Vol, Ch1Lev,\n"
    "Ch1Sw1 ... Ch1Sw5, Ch1Dim1 ..., Ch1Val1 ..., Ch1Bit, Ch1Byt, ... ChMLev). Kontrollkästchen\n"
    "sind true oder false, alle anderen Felder Texte wie im Fenster; eine leere Gruppenadresse\n"
    "ist \"\".\n"
    "\n"
    "  -o, --output DATEI     in diese Datei statt auf die Standardausgabe\n"
    "\n")
    + kExitCodes;

const QString kImportHelp = QStringLiteral(
    "Aufruf: quvctl import DATEI.json -o DATEI.quv\n"
    "\n"
    "Schreibt die Konfiguration, die das Konfigurationsfenster mit diesen Feldtexten speichern\n"
    "würde: jeder Text wird wie im Fenster in sein Feld eingepasst und umgewandelt; ein Text,\n"
    "der sich nicht umwandeln lässt, ergibt den Fehler des Fensters (z. B. \"'2 0' ist kein\n"
    "gültiger Integerwert\") und es wird nichts geschrieben. Eine Gruppenadresse ist leer (\"\")\n"
    "oder vollständig: Hauptgruppe 0-15, Mittelgruppe 0-7, Untergruppe 0-255 (\"1.2.3\",\n"
    "\"01.2.003\"); jede andere nennt der Fehler mit Feld und Text. Jedes Feld muss vorhanden sein,\n"
    "unbekannte Felder werden abgewiesen. Zahlenfelder dürfen auch JSON-Zahlen sein.\n"
    "\n"
    "  -o, --output DATEI     die Konfigurationsdatei (nötig)\n"
    "\n")
    + kExitCodes;

const QString kFlashHelp = QStringLiteral(
    "Aufruf: quvctl flash FIRMWARE.fir ADRESSE... [--parallel N] [--timeout MS] [--no-progress]\n"
    "        quvctl flash FIRMWARE.fir --all [--all-interfaces] [--parallel N] [--timeout MS]\n"
    "\n"
    "Prüft die Firmwaredatei wie das Update-Programm und überträgt sie an die Geräte:\n"
    "\"UPD_PREPAR\", je Antwort ein Block von 1024 Bytes, nach dem letzten \"UPD_START\".\n"
    "Kommt 4000 ms lang kein Datagramm von einem Gerät, ist das Update dieses Geräts\n"
    "fehlgeschlagen; die übrigen Geräte werden trotzdem versucht. Je Gerät eine Zeile mit\n"
    "Ergebnis und Dauer; auf einem Terminal ein Fortschrittsbalken.\n"
    "\n"
    "Mit --parallel N laufen bis zu N Übertragungen zugleich, alle über Port 5044: jede Antwort\n"
    "gehört dem Gerät, von dessen Adresse sie kommt, und jedes Gerät hat seine eigene Wartezeit.\n"
    "Ein Gerät, das nicht bereit ist, nicht mehr bestätigt oder von einer anderen Adresse\n"
    "antwortet, scheitert allein. Auf einem Terminal steht je laufendem Gerät eine\n"
    "Fortschrittszeile, sonst je fertigem Gerät eine Ergebniszeile; am Ende eine Tabelle aller\n"
    "Geräte mit Ergebnis und Dauer.\n"
    "\n"
    "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1: eins nach dem\n"
    "                         anderen)\n"
    "  --all                  statt ADRESSE...: alle Geräte, die auf die Suche des Update-\n"
    "                         Programms (\"UPD_SEARCH_REQUEST\") antworten\n"
    "  --all-interfaces       mit --all: die Suche auch an die Broadcast-Adresse jeder aktiven\n"
    "                         IPv4-Schnittstelle senden\n"
    "  --timeout MS           Wartezeit ohne Datagramm, auch für die Suche (Vorgabe 4000)\n"
    "  --no-progress          keinen Fortschrittsbalken zeigen\n"
    "\n")
    + kAddressNote + QLatin1Char('\n') + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kBackupHelp = QStringLiteral(
    "Aufruf: quvctl backup VERZEICHNIS [--all-interfaces] [--parallel N] [--timeout MS]\n"
    "\n"
    "Sucht die Geräte wie \"quvctl search\" und lädt die Konfiguration jedes gefundenen Geräts\n"
    "in VERZEICHNIS/ADRESSE.quv (die Adresse ohne führende Nullen, z. B. 192.168.1.250.quv).\n"
    "VERZEICHNIS/manifest.json nennt je Gerät Adresse, die beiden Texte seiner Suchantwort,\n"
    "Datei, Größe, SHA-256 und Zeit (UTC); ein Gerät, das nicht antwortet, steht dort als\n"
    "\"failed\" mit dem Grund, die übrigen werden trotzdem gesichert. Jede Datei wird erst\n"
    "ersetzt, wenn sie vollständig geschrieben ist.\n"
    "\n"
    "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1)\n"
    "  --all-interfaces       die Suche auch an die Broadcast-Adresse jeder aktiven IPv4-\n"
    "                         Schnittstelle senden\n"
    "  --timeout MS           Wartezeit ohne Datagramm, für die Suche und je Gerät\n"
    "                         (Vorgabe 2000)\n"
    "\n")
    + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kRestoreHelp = QStringLiteral(
    "Aufruf: quvctl restore VERZEICHNIS [--verify] [--change-ip] [--parallel N] [--timeout MS]\n"
    "\n"
    "Sendet jede Datei ADRESSE.quv des Verzeichnisses an das Gerät mit dieser Adresse, nach\n"
    "den Regeln von \"quvctl put\": gesendet wird die Konfiguration, wie das Fenster sie aus\n"
    "der Datei schreibt. Ein Gerät, das scheitert, scheitert allein.\n"
    "\n"
    "  --verify               danach die Konfiguration jedes Geräts wieder laden und vergleichen\n"
    "  --change-ip            bestätigt die Frage \"IP-Adresse verändern?\" für jedes Gerät;\n"
    "                         ohne diese Option erhält ein Gerät nichts, dessen Datei bei\n"
    "                         ausgeschaltetem DHCP eine andere IP-Adresse setzt\n"
    "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1)\n"
    "  --timeout MS           Wartezeit ohne Datagramm je Schritt (Vorgabe 2000)\n"
    "\n")
    + kTestOptions + QLatin1Char('\n') + kExitCodes;

const QString kSendHelp = QStringLiteral(
    "Aufruf: quvctl send ADRESSE BEFEHL...\n"
    "\n"
    "Sendet Direktbefehle, einen je Datagramm, an UDP-Port 5047 des Geräts. Alle Befehle werden\n"
    "vorher geprüft; ist einer ungültig, wird keiner gesendet. Das Gerät antwortet nicht.\n"
    "\n"
    "Befehle (Kanal N von 1 bis 5; Dim nur für die Kanäle 1 bis 4):\n"
    "  CHN:SetLevel:0 ... CHN:SetLevel:255   Pegel, ohne führende Nullen\n"
    "  CHN:Dim:1  CHN:Dim:2  CHN:Dim:0        Lauter, Leiser, Stopp\n"
    "  CHN:SwitchCh:On   CHN:SwitchCh:Off     Ein, Aus\n"
    "  CHN:Automatik:On  CHN:Automatik:Off    Auto Ein, Auto Aus\n"
    "  CHN:Prio:On       CHN:Prio:Off         Prio Master, Prio Sub\n"
    "\n")
    + kAddressNote + QLatin1Char('\n')
    + QStringLiteral("Für Tests (nur über Loopback oder in einem eigenen Netz-Namensraum benutzen):\n"
                     "  --device-port P        UDP-Port der Geräte (Vorgabe 5047)\n\n")
    + kExitCodes;

void requirePositionals(const CommandArguments &args, qsizetype min, qsizetype max, const QString &usage)
{
    const qsizetype n = args.positionals().size();
    if (n < min || (max >= 0 && n > max))
        throw Failure(ExitUsage, QStringLiteral("falscher Aufruf; %1").arg(usage));
}

QString requireOutput(const CommandArguments &args, const QString &usage)
{
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty())
        throw Failure(ExitUsage, QStringLiteral("-o DATEI fehlt; %1").arg(usage));
    return output;
}

// The link options of a command that takes --timeout, --port and --device-port, and
// --broadcast where it searches.
LinkOptions linkOptions(const CommandArguments &args, int defaultIntervalMs, bool takesBroadcast = false)
{
    LinkOptions o;
    o.settings.port = quint16(args.number(QStringLiteral("port"), 0, 65535, devicelink::kDevicePort));
    o.settings.devicePort = quint16(args.number(QStringLiteral("device-port"), 1, 65535, devicelink::kDevicePort));
    // The search sends its one broadcast as the routing table says (--all-interfaces adds
    // each network's own broadcast address), not once through each adapter.
    o.settings.interfaces = [] { return std::vector<devicelink::NetworkInterface>(); };
    if (takesBroadcast && args.has(QStringLiteral("broadcast"))) {
        const auto address = quv::parseDottedQuad(args.value(QStringLiteral("broadcast")));
        if (!address)
            throw Failure(ExitUsage, QStringLiteral("--broadcast verlangt eine IPv4-Adresse, nicht '%1'")
                                         .arg(args.value(QStringLiteral("broadcast"))));
        o.settings.broadcastAddress = *address;
    }
    o.intervalMs = args.number(QStringLiteral("timeout"), 1, kMaxIntervalMs, defaultIntervalMs);
    return o;
}

// A failure named with the device it concerns.
Failure forDevice(const DeviceAddress &device, const Failure &failure)
{
    return Failure(failure.code(), device.text + QStringLiteral(": ") + failure.text());
}

Failure forFile(const QString &fileName, const Failure &failure)
{
    return Failure(failure.code(), fileName + QStringLiteral(": ") + failure.text());
}

void note(Console &console, const QString &text)
{
    console.err << QStringLiteral("Hinweis: ") << text << QLatin1Char('\n');
}

struct Download {
    terrava::ConfigImage image;
    qsizetype replyLength = 0; // bytes of the reply; missing image bytes read as zero
};

// "QUV_DOWNLOAD_REQ" and the image of the reply "QUV_DOWNLOAD_ACK"; a device Failure naming
// the reply that did not come in time.
Download downloadFrom(CommandLink &command, terrava::ConfigExchange &exchange, const DeviceAddress &device)
{
    std::optional<Download> received;
    const auto connection = QObject::connect(&exchange, &terrava::ConfigExchange::imageReceived,
                                             [&](const terrava::ConfigImage &image, qsizetype length) {
                                                 received = Download{image, length};
                                             });
    command.setDevice(device.address);
    command.sending([&] { exchange.download(device.address); });
    const bool done = command.waitUntil([&] { return received.has_value(); });
    QObject::disconnect(connection);
    if (!done)
        throw Failure(ExitDevice, command.noAnswer(devicelink::kQuvDownloadAck));
    return *received;
}

// The upload handshake; done once "QUV_START" has left. The IP question is answered by
// --change-ip: without it nothing is sent.
void uploadTo(CommandLink &command, terrava::ConfigExchange &exchange, const DeviceAddress &device,
              const terrava::ConfigImage &image, const terrava::WindowValues &fields, bool changeIp)
{
    bool ready = false;
    bool started = false;
    const auto readyConnection =
        QObject::connect(&exchange, &terrava::ConfigExchange::packetSent, [&] { ready = true; });
    const auto startConnection =
        QObject::connect(&exchange, &terrava::ConfigExchange::startSent, [&] { started = true; });
    command.setDevice(device.address);
    bool sent = false;
    command.sending([&] {
        sent = exchange.upload(image, device.address, fields.ipAddress, fields.dhcp, [changeIp] { return changeIp; });
    });
    if (!sent)
        throw Failure(ExitUsage, QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus), das "
                                                "Gerät ist %2. Mit --change-ip bestätigen; es wurde nichts gesendet.")
                                     .arg(fields.ipAddress, device.text));
    const bool done = command.waitUntil([&] { return started; });
    QObject::disconnect(readyConnection);
    QObject::disconnect(startConnection);
    if (!done)
        throw Failure(ExitDevice, command.noAnswer(ready ? devicelink::kQuvUploadAck : devicelink::kQuvUploadReady));
}

// Broadcasts the search on the command's link, with interfaces also to each one's directed
// broadcast, and collects the answers until the gate closes. The interfaces searched are
// left in *searched.
std::vector<SearchAnswer> searchDevices(CommandLink &command, devicelink::Discovery::For program, bool allInterfaces,
                                        Console &console, const InterfaceSource &interfaceSource,
                                        std::vector<SearchInterface> *searched = nullptr)
{
    devicelink::Discovery discovery(command.link(), program);
    command.open();
    std::vector<SearchInterface> interfaces;
    if (allInterfaces) {
        interfaces = interfaceSource();
        if (interfaces.empty())
            note(console, QStringLiteral("keine aktive IPv4-Schnittstelle mit Broadcast-Adresse gefunden"));
    }
    command.sending([&] { discovery.search(); });
    // A directed broadcast that cannot be sent is reported and the search goes on.
    for (const SearchInterface &iface : interfaces) {
        try {
            discovery.searchAlso(iface.broadcast);
        } catch (const quv::Error &e) {
            note(console, QStringLiteral("Suche nicht gesendet über %1 (%2): %3")
                              .arg(iface.name, iface.broadcast.toString(), e.text()));
        }
    }
    command.waitUntil([] { return false; });
    std::vector<SearchAnswer> answers = listAnswers(discovery.responses(), interfaces);
    if (searched)
        *searched = std::move(interfaces);
    return answers;
}

// The devices a search finds, each once, in the order they answered; a device Failure
// when none answers.
std::vector<DeviceAddress> foundDevices(const CommandArguments &args, const LinkOptions &options,
                                        devicelink::Discovery::For program, Console &console,
                                        const InterfaceSource &interfaceSource,
                                        std::vector<SearchAnswer> *answersOut = nullptr)
{
    CommandLink command(options);
    std::vector<SearchAnswer> answers = searchDevices(command, program, args.has(QStringLiteral("all-interfaces")),
                                                      console, interfaceSource);
    std::vector<DeviceAddress> devices;
    for (const SearchAnswer &a : answers)
        devices.push_back(parseDeviceAddress(a.address.toString()));
    devices = withoutRepeats(devices);
    if (devices.empty())
        throw Failure(ExitDevice, QStringLiteral("Kein Gerät hat geantwortet (%1 ms gewartet).").arg(options.intervalMs));
    if (answersOut)
        *answersOut = std::move(answers);
    return devices;
}

int search(const CommandArguments &args, Console &console, const InterfaceSource &interfaceSource)
{
    requirePositionals(args, 0, 0, QStringLiteral("quvctl search [--timeout MS] [--all-interfaces] [--json]"));
    const LinkOptions options = linkOptions(args, kConfigIntervalMs, true);
    const bool allInterfaces = args.has(QStringLiteral("all-interfaces"));

    CommandLink command(options);
    const std::vector<SearchAnswer> answers = searchDevices(command, devicelink::Discovery::For::Configuration,
                                                            allInterfaces, console, interfaceSource);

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

int get(const CommandArguments &args, Console &console)
{
    const QString usage = QStringLiteral("quvctl get ADRESSE -o DATEI.quv");
    requirePositionals(args, 1, 1, usage);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QString output = requireOutput(args, usage);
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);

    CommandLink command(options);
    terrava::ConfigExchange exchange(command.link());
    command.open();
    Download download;
    try {
        download = downloadFrom(command, exchange, device);
    } catch (const Failure &f) {
        throw forDevice(device, f);
    }
    if (download.replyLength < terrava::ConfigExchange::kFullReplyLength)
        note(console, QStringLiteral("die Antwort hatte nur %1 Bytes; die fehlenden Bytes der Konfiguration sind 0")
                          .arg(download.replyLength));
    writeFileSafely(output, download.image.toByteArray());
    console.out << QStringLiteral("%1: Konfiguration in %2 gespeichert\n").arg(device.text, output);
    return ExitOk;
}

int put(const CommandArguments &args, Console &console)
{
    const QString usage = QStringLiteral("quvctl put ADRESSE DATEI.quv [--verify] [--change-ip]");
    requirePositionals(args, 2, 2, usage);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QString fileName = args.positionals()[1];
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);

    qint64 fileLength = 0;
    const terrava::ConfigImage fileImage = readConfigFile(fileName, &fileLength);
    if (fileLength > terrava::ConfigImage::kSize)
        note(console, QStringLiteral("%1 hat %2 Bytes; nur die ersten %3 sind die Konfiguration")
                          .arg(fileName)
                          .arg(fileLength)
                          .arg(terrava::ConfigImage::kSize));
    // What the window uploads after opening the file: the fields, read back and encoded.
    const terrava::WindowValues fields = terrava::throughFields(terrava::decodeImage(fileImage));
    const terrava::ConfigImage image = terrava::encodeImage(fields);
    if (image != fileImage)
        note(console, QStringLiteral("gesendet wird die Konfiguration, wie das Fenster sie aus %1 schreibt; "
                                     "sie weicht von der Datei ab bei %2")
                          .arg(fileName, describeOffsets(differingOffsets(fileImage, image))));

    // The port is bound by the first send, after the IP question: a refused change sends
    // nothing and is reported as such even where the port is taken.
    CommandLink command(options);
    terrava::ConfigExchange exchange(command.link());
    try {
        uploadTo(command, exchange, device, image, fields, args.has(QStringLiteral("change-ip")));
    } catch (const Failure &f) {
        if (f.code() == ExitUsage)
            throw;
        throw forDevice(device, f);
    }
    console.out << QStringLiteral("%1: Konfiguration aus %2 gesendet\n").arg(device.text, fileName);
    if (!args.has(QStringLiteral("verify")))
        return ExitOk;

    Download download;
    try {
        download = downloadFrom(command, exchange, device);
    } catch (const Failure &f) {
        throw forDevice(device, Failure(f.code(), QStringLiteral("Prüfung: ") + f.text()));
    }
    const QList<int> differing = differingOffsets(image, download.image);
    if (!differing.isEmpty())
        throw Failure(ExitDevice, QStringLiteral("%1: Prüfung fehlgeschlagen: %2 Bytes weichen ab: %3")
                                      .arg(device.text)
                                      .arg(differing.size())
                                      .arg(describeOffsets(differing)));
    console.out << QStringLiteral("%1: Prüfung bestanden, das Gerät hat dieselben %2 Bytes\n")
                       .arg(device.text)
                       .arg(terrava::ConfigImage::kSize);
    return ExitOk;
}

int show(const CommandArguments &args, Console &console)
{
    requirePositionals(args, 1, 1, QStringLiteral("quvctl show DATEI.quv"));
    const terrava::ConfigImage image = readConfigFile(args.positionals()[0]);
    console.out << showConfiguration(image);
    return ExitOk;
}

// A side of diff names a device when it has only digits and dots; anything else is a file.
bool namesDevice(const QString &side)
{
    return !side.isEmpty()
           && std::all_of(side.begin(), side.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
}

int diff(const CommandArguments &args, Console &console)
{
    requirePositionals(args, 2, 2, QStringLiteral("quvctl diff A B"));
    const QStringList sides = args.positionals();
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    // Addresses are checked and files read before anything is sent.
    std::array<std::optional<DeviceAddress>, 2> devices;
    for (int i = 0; i < 2; ++i)
        if (namesDevice(sides[i]))
            devices[i] = parseDeviceAddress(sides[i]);
    std::array<terrava::ConfigImage, 2> images;
    for (int i = 0; i < 2; ++i)
        if (!devices[i])
            images[i] = readConfigFile(sides[i]);

    if (devices[0] || devices[1]) {
        CommandLink command(options);
        terrava::ConfigExchange exchange(command.link());
        command.open();
        for (int i = 0; i < 2; ++i) {
            if (!devices[i])
                continue;
            Download download;
            try {
                download = downloadFrom(command, exchange, *devices[i]);
            } catch (const Failure &f) {
                throw forDevice(*devices[i], f);
            }
            if (download.replyLength < terrava::ConfigExchange::kFullReplyLength)
                note(console, QStringLiteral("%1: die Antwort hatte nur %2 Bytes; die fehlenden Bytes der "
                                             "Konfiguration sind 0")
                                  .arg(devices[i]->text)
                                  .arg(download.replyLength));
            images[i] = download.image;
        }
    }
    const QStringList lines = configurationDifferences(images[0], images[1]);
    for (const QString &line : lines)
        console.out << line << QLatin1Char('\n');
    return lines.isEmpty() ? ExitOk : ExitDiffer;
}

int exportJson(const CommandArguments &args, Console &console)
{
    requirePositionals(args, 1, 1, QStringLiteral("quvctl export DATEI.quv [-o DATEI.json]"));
    const QString fileName = args.positionals()[0];
    const terrava::ConfigImage image = readConfigFile(fileName);
    const QList<int> differing = differingOffsets(image, windowImage(image));
    if (!differing.isEmpty())
        note(console, QStringLiteral("%1 enthält Bytes, die das Fenster so nicht schreibt; ein Import ergibt dort "
                                     "andere Bytes: %2")
                          .arg(fileName, describeOffsets(differing)));
    const QByteArray json = configurationToJson(image);
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty())
        console.out << QString::fromUtf8(json);
    else
        writeFileSafely(output, json);
    return ExitOk;
}

int importJson(const CommandArguments &args, Console &console)
{
    const QString usage = QStringLiteral("quvctl import DATEI.json -o DATEI.quv");
    requirePositionals(args, 1, 1, usage);
    const QString fileName = args.positionals()[0];
    const QString output = requireOutput(args, usage);
    const QByteArray json = readWholeFile(fileName);
    terrava::WindowValues values;
    terrava::ConfigImage image;
    try {
        values = windowValuesFromJson(json);
        image = encodeFieldTexts(values);
    } catch (const Failure &f) {
        throw forFile(fileName, f);
    }
    const QString stored = terrava::deviceNameFromBytes(image.nameBytes());
    if (stored != values.deviceName)
        note(console, QStringLiteral("DeviceName wird als \"%1\" gespeichert (höchstens %2 Zeichen, Zeichensatz "
                                     "Windows-1252)")
                          .arg(stored)
                          .arg(terrava::ConfigImage::kMaxNameChars));
    writeFileSafely(output, image.toByteArray());
    console.out << QStringLiteral("%1 geschrieben\n").arg(output);
    return ExitOk;
}

QString progressBar(const QString &label, int acknowledged, int count)
{
    constexpr int kWidth = 30;
    const int percent = count > 0 ? acknowledged * 100 / count : 0;
    const int filled = count > 0 ? acknowledged * kWidth / count : 0;
    return QStringLiteral("\r%1 [%2%3] %4 % (%5/%6)")
        .arg(label, QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('-')))
        .arg(percent, 3)
        .arg(acknowledged)
        .arg(count);
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

struct FlashResult {
    bool ok = false;
    QString text; // "Update erfolgreich", or "Update fehlgeschlagen: " and why
    int blocks = 0;
    qint64 elapsedMs = 0;
};

// Which reply of a transfer did not come: the ready reply, or the acknowledgement of the
// block under way.
QString silentStep(bool underWay, int block, int blocks, int intervalMs)
{
    if (!underWay)
        return noAnswerText(devicelink::kUpdUploadReady, QString(), intervalMs);
    return noAnswerText(devicelink::kUpdUploadAck, QStringLiteral("für Block %1 von %2").arg(block).arg(blocks),
                        intervalMs);
}

// The update of one device on the shared link. It fails when its gate closes (one interval
// without a datagram) before "UPD_START" has left.
FlashResult flashOne(CommandLink &command, quvflash::UpdateSession &session, const DeviceAddress &device,
                     const std::function<void(int acknowledged, int count)> &progress)
{
    const QString success = quvflash::UpdateSession::succeededText();
    const QString failure = quvflash::UpdateSession::failedText() + QStringLiteral(": ");
    QElapsedTimer clock;
    clock.start();
    FlashResult result;
    bool done = false;
    bool underWay = false;
    const QList<QMetaObject::Connection> connections{
        QObject::connect(&session, &quvflash::UpdateSession::transferStarted,
                         [&](int count) {
                             result.blocks = count;
                             underWay = true;
                             progress(0, count);
                         }),
        QObject::connect(&session, &quvflash::UpdateSession::blockAcknowledged,
                         [&](int block) { progress(block, result.blocks); }),
        QObject::connect(&session, &quvflash::UpdateSession::succeeded, [&] { done = true; }),
    };
    command.setDevice(device.address);
    // Each device is an exchange of its own: its wait starts with a full interval, whatever
    // the datagrams of the one before left on the timer.
    command.link().gate().close();
    try {
        command.sending([&] { session.start(device.address); });
        if (command.waitUntil([&] { return done; })) {
            result.ok = true;
            result.text = success;
        } else {
            result.text = failure + silentStep(underWay, session.acknowledgedBlock(), result.blocks, command.intervalMs());
        }
    } catch (const quv::Error &e) {
        result.text = failure + e.text();
    }
    session.abandon();
    for (const QMetaObject::Connection &c : connections)
        QObject::disconnect(c);
    result.elapsedMs = clock.elapsed();
    return result;
}

// "192.168.001.250  Update erfolgreich  (3 Blöcke, 1.2 s)": one device's result.
QString flashLine(const DeviceAddress &device, const FlashResult &result)
{
    const QString detail = result.ok ? QStringLiteral("%1 Blöcke, %2").arg(result.blocks).arg(seconds(result.elapsedMs))
                                     : seconds(result.elapsedMs);
    return QStringLiteral("%1  %2  (%3)\n").arg(device.text, result.text, detail);
}

// The progress of the transfers under way on a terminal: one line per device, drawn anew
// in place (at most ten times a second, and whenever a device leaves).
class ProgressBoard {
public:
    explicit ProgressBoard(QTextStream &err) : m_err(err) {}
    ~ProgressBoard() { draw({}); }

    void set(size_t index, const QString &label, int acknowledged, int count)
    {
        m_rows[index] = Row{label, acknowledged, count};
        if (!m_clock.isValid() || m_clock.elapsed() >= 100)
            draw(m_rows);
    }
    void remove(size_t index)
    {
        m_rows.erase(index);
        draw(m_rows);
    }

private:
    struct Row {
        QString label;
        int acknowledged = 0;
        int count = 0;
    };

    void draw(const std::map<size_t, Row> &rows)
    {
        m_clock.start();
        if (m_drawn > 0)
            m_err << QStringLiteral("\x1b[%1A").arg(m_drawn);
        m_err << QStringLiteral("\r\x1b[J");
        for (const auto &[index, row] : rows)
            m_err << progressBar(row.label, row.acknowledged, row.count).mid(1) << QLatin1Char('\n');
        m_drawn = int(rows.size());
        m_err.flush();
    }

    QTextStream &m_err;
    std::map<size_t, Row> m_rows;
    int m_drawn = 0;
    QElapsedTimer m_clock;
};

// The updates of many devices at once on one endpoint, each failing alone.
std::vector<FlashResult> flashParallel(const std::vector<DeviceAddress> &devices, const quvflash::FirmwareFile &firmware,
                                       const LinkOptions &options, int parallel, Console &console, bool drawProgress)
{
    const QString success = quvflash::UpdateSession::succeededText();
    const QString failure = quvflash::UpdateSession::failedText() + QStringLiteral(": ");
    struct State {
        FlashResult result;
        QElapsedTimer clock;
        bool underWay = false;
        bool ended = false;
    };
    std::vector<State> states(devices.size());
    std::optional<ProgressBoard> board;
    if (drawProgress)
        board.emplace(console.err);

    DeviceBatch batch(options, parallel);
    batch.open();
    batch.run(devices, [&](size_t i, devicelink::DeviceLink &link, const std::function<void()> &finish) {
        State &state = states[i];
        state.clock.start();
        auto session = std::make_unique<quvflash::UpdateSession>(link, firmware);
        quvflash::UpdateSession *s = session.get();
        const auto end = [&, i, finish](bool ok, const QString &text) {
            State &st = states[i];
            if (st.ended)
                return;
            st.ended = true;
            st.result.ok = ok;
            st.result.text = text;
            st.result.elapsedMs = st.clock.elapsed();
            if (board) {
                board->remove(i);
            } else {
                console.out << flashLine(devices[i], st.result);
                console.out.flush();
            }
            finish();
        };
        const auto progress = [&, i](int acknowledged, int count) {
            if (board)
                board->set(i, devices[i].text, acknowledged, count);
        };
        QObject::connect(s, &quvflash::UpdateSession::transferStarted, s, [&state, progress](int count) {
            state.result.blocks = count;
            state.underWay = true;
            progress(0, count);
        });
        QObject::connect(s, &quvflash::UpdateSession::blockAcknowledged, s,
                         [&state, progress](int block) { progress(block, state.result.blocks); });
        QObject::connect(s, &quvflash::UpdateSession::succeeded, s, [end, success] { end(true, success); });
        QObject::connect(s, &quvflash::UpdateSession::failed, s, [&state, s, end, failure, &options] {
            end(false, failure + silentStep(state.underWay, s->acknowledgedBlock(), state.result.blocks, options.intervalMs));
        });
        // A send refused while a reply is answered ends this device's update.
        link.setReplyErrorHandler([end, failure](const QString &text) { end(false, failure + text); });
        try {
            session->start(devices[i].address);
        } catch (const quv::Error &e) {
            end(false, failure + e.text());
        }
        return std::unique_ptr<QObject>(std::move(session));
    });
    std::vector<FlashResult> results;
    for (const State &state : states)
        results.push_back(state.result);
    return results;
}

// The closing table of a batch: every device in the order given, with result and time.
void flashTable(Console &console, const std::vector<DeviceAddress> &devices, const std::vector<FlashResult> &results)
{
    console.out << QStringLiteral("\nGerät            Ergebnis        Dauer  Meldung\n");
    for (size_t i = 0; i < devices.size(); ++i) {
        const FlashResult &r = results[i];
        const QString what = r.ok ? QStringLiteral("%1, %2 Blöcke").arg(r.text).arg(r.blocks) : r.text;
        console.out << QStringLiteral("%1  %2  %3  %4\n")
                           .arg(devices[i].text)
                           .arg(r.ok ? QStringLiteral("erfolgreich") : QStringLiteral("FEHLER"), -14)
                           .arg(seconds(r.elapsedMs), 5)
                           .arg(what);
    }
}

int flash(const CommandArguments &args, Console &console, const InterfaceSource &interfaceSource)
{
    const bool all = args.has(QStringLiteral("all"));
    const QString usage = QStringLiteral("quvctl flash FIRMWARE.fir (ADRESSE... | --all) [--parallel N]");
    requirePositionals(args, all ? 1 : 2, all ? 1 : -1, usage);
    if (args.has(QStringLiteral("all-interfaces")) && !all)
        throw Failure(ExitUsage, QStringLiteral("--all-interfaces nur mit --all; %1").arg(usage));
    const QString fileName = args.positionals()[0];
    std::vector<DeviceAddress> devices;
    for (qsizetype i = 1; i < args.positionals().size(); ++i)
        devices.push_back(parseDeviceAddress(args.positionals()[i]));
    const LinkOptions options = linkOptions(args, kFirmwareIntervalMs);
    const int parallel = args.number(QStringLiteral("parallel"), 1, kMaxParallel, 1);

    quvflash::FirmwareFile firmware;
    quvflash::FirmwareFile::LoadResult loaded;
    try {
        loaded = firmware.load(fileName);
    } catch (const quv::Error &e) {
        throw Failure(ExitFile, e.text());
    }
    if (loaded.kind == quvflash::FirmwareFile::LoadResult::Rejected)
        throw Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, quvflash::FirmwareFile::invalidFileText()));
    if (loaded.kind == quvflash::FirmwareFile::LoadResult::ReadFailed)
        throw Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, loaded.errorText));

    if (all)
        devices = foundDevices(args, options, devicelink::Discovery::For::Update, console, interfaceSource);
    const bool drawProgress = console.progress && !args.has(QStringLiteral("no-progress"));
    int failed = 0;
    if (parallel > 1) {
        // One link per address: a device named twice is updated once.
        devices = withoutRepeats(devices);
        const std::vector<FlashResult> results = flashParallel(devices, firmware, options, parallel, console, drawProgress);
        for (const FlashResult &r : results)
            failed += r.ok ? 0 : 1;
        flashTable(console, devices, results);
    } else {
        CommandLink command(options);
        quvflash::UpdateSession session(command.link(), firmware);
        command.open();
        for (const DeviceAddress &device : devices) {
            qsizetype drawn = 0;
            const FlashResult result = flashOne(command, session, device, [&](int acknowledged, int count) {
                if (!drawProgress)
                    return;
                const QString bar = progressBar(device.text, acknowledged, count);
                drawn = bar.size();
                console.err << bar;
                console.err.flush();
            });
            if (drawn > 0) {
                console.err << QLatin1Char('\r') << QString(drawn, QLatin1Char(' ')) << QLatin1Char('\r');
                console.err.flush();
            }
            if (!result.ok)
                ++failed;
            console.out << flashLine(device, result);
            console.out.flush();
        }
    }
    console.out << QStringLiteral("%1 von %2 Geräten aktualisiert\n").arg(devices.size() - failed).arg(devices.size());
    return failed > 0 ? ExitDevice : ExitOk;
}

// One device's outcome in a backup or a restore.
struct SiteResult {
    bool ok = false;
    QString text;
    qint64 elapsedMs = 0;
};

// The per-device exchange of a batch: ends once, with its result, on success, on the gate
// closing while replies are awaited, or on a send refused while a reply is answered. Its
// place in the batch may be given up before that (release): the exchange is over, the
// result not yet known.
class SiteStep {
public:
    SiteStep(SiteResult &result, const std::function<void()> &finish, const std::function<void()> &report)
        : m_result(result), m_finish(finish), m_report(report)
    {
        m_clock.start();
    }
    bool ended() const { return m_ended; }
    bool released() const { return m_released; }
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_finish();
    }
    void end(bool ok, const QString &text)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_result.ok = ok;
        m_result.text = text;
        m_result.elapsedMs = m_clock.elapsed();
        m_report();
        release();
    }

private:
    SiteResult &m_result;
    std::function<void()> m_finish;
    std::function<void()> m_report;
    QElapsedTimer m_clock;
    bool m_ended = false;
    bool m_released = false;
};

// The file a device's configuration is kept in: its address in plain dotted form.
QString backupFileName(const DeviceAddress &device)
{
    return device.address.toString() + QStringLiteral(".quv");
}

void siteSummary(Console &console, const std::vector<DeviceAddress> &devices, const std::vector<SiteResult> &results,
                 const QString &doneText)
{
    int failed = 0;
    for (const SiteResult &r : results)
        failed += r.ok ? 0 : 1;
    console.out << QStringLiteral("%1 von %2 Geräten %3\n").arg(devices.size() - failed).arg(devices.size()).arg(doneText);
}

int backup(const CommandArguments &args, Console &console, const InterfaceSource &interfaceSource)
{
    requirePositionals(args, 1, 1, QStringLiteral("quvctl backup VERZEICHNIS [--all-interfaces] [--parallel N]"));
    const QString dirName = args.positionals()[0];
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    const int parallel = args.number(QStringLiteral("parallel"), 1, kMaxParallel, 1);
    if (!QDir().mkpath(dirName))
        throw Failure(ExitFile, QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dirName));
    const QDir dir(dirName);

    std::vector<SearchAnswer> answers;
    const std::vector<DeviceAddress> devices =
        foundDevices(args, options, devicelink::Discovery::For::Configuration, console, interfaceSource, &answers);

    struct Entry {
        QByteArray bytes;
        QDateTime time;
    };
    std::vector<SiteResult> results(devices.size());
    std::vector<Entry> entries(devices.size());
    // The files are written beside the exchanges: the next device's download does not wait
    // for the disk. A device's line comes once its file is written.
    BackgroundWriter writer;
    DeviceBatch batch(options, parallel);
    batch.open();
    batch.run(devices, [&](size_t i, devicelink::DeviceLink &link, const std::function<void()> &finish) {
        const DeviceAddress &device = devices[i];
        auto exchange = std::make_unique<terrava::ConfigExchange>(link);
        auto step = std::make_shared<SiteStep>(results[i], finish, [&, i] {
            console.out << QStringLiteral("%1  %2\n").arg(devices[i].text, results[i].text);
            console.out.flush();
        });
        QObject::connect(exchange.get(), &terrava::ConfigExchange::imageReceived, exchange.get(),
                         [&, i, step](const terrava::ConfigImage &image, qsizetype length) {
                             if (step->ended() || step->released())
                                 return;
                             entries[i] = Entry{image.toByteArray(), QDateTime::currentDateTimeUtc()};
                             const QString file = backupFileName(devices[i]);
                             QString text = QStringLiteral("gesichert in %1").arg(file);
                             if (length < terrava::ConfigExchange::kFullReplyLength)
                                 text += QStringLiteral(" (die Antwort hatte nur %1 Bytes; die fehlenden sind 0)").arg(length);
                             step->release();
                             writer.write(dir.filePath(file), entries[i].bytes, [step, text](const QString &error) {
                                 step->end(error.isEmpty(), error.isEmpty() ? text : error);
                             });
                         });
        QObject::connect(&link, &devicelink::DeviceLink::gateClosed, exchange.get(), [step, &options](bool) {
            if (!step->released())
                step->end(false, noAnswerText(devicelink::kQuvDownloadAck, QString(), options.intervalMs));
        });
        link.setReplyErrorHandler([step](const QString &text) {
            if (!step->released())
                step->end(false, text);
        });
        try {
            exchange->download(device.address);
        } catch (const quv::Error &e) {
            step->end(false, e.text());
        }
        return std::unique_ptr<QObject>(std::move(exchange));
    });
    writer.waitForAll();

    QJsonArray list;
    for (size_t i = 0; i < devices.size(); ++i) {
        const SearchAnswer *answer = nullptr;
        for (const SearchAnswer &a : answers)
            if (a.address == devices[i].address) {
                answer = &a;
                break;
            }
        QJsonObject o{{QStringLiteral("address"), devices[i].address.toString()},
                      {QStringLiteral("text1"), answer ? answer->text1 : QString()},
                      {QStringLiteral("text2"), answer ? answer->text2 : QString()},
                      {QStringLiteral("result"), results[i].ok ? QStringLiteral("ok") : QStringLiteral("failed")}};
        if (results[i].ok) {
            o.insert(QStringLiteral("file"), backupFileName(devices[i]));
            o.insert(QStringLiteral("size"), entries[i].bytes.size());
            o.insert(QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(entries[i].bytes, QCryptographicHash::Sha256).toHex()));
            o.insert(QStringLiteral("time"), entries[i].time.toString(Qt::ISODateWithMs));
        } else {
            o.insert(QStringLiteral("error"), results[i].text);
        }
        list.append(o);
    }
    const QJsonObject manifest{{QStringLiteral("format"), QStringLiteral("Quv4-Sicherung")},
                               {QStringLiteral("version"), 1},
                               {QStringLiteral("devices"), list}};
    writeFileSafely(dir.filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    siteSummary(console, devices, results, QStringLiteral("gesichert"));
    return std::all_of(results.begin(), results.end(), [](const SiteResult &r) { return r.ok; }) ? ExitOk : ExitDevice;
}

int restore(const CommandArguments &args, Console &console)
{
    requirePositionals(args, 1, 1, QStringLiteral("quvctl restore VERZEICHNIS [--verify] [--change-ip] [--parallel N]"));
    const QDir dir(args.positionals()[0]);
    if (!dir.exists())
        throw Failure(ExitFile, QStringLiteral("%1: kein Verzeichnis").arg(args.positionals()[0]));
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    const int parallel = args.number(QStringLiteral("parallel"), 1, kMaxParallel, 1);
    const bool verify = args.has(QStringLiteral("verify"));
    const bool changeIp = args.has(QStringLiteral("change-ip"));

    // Every ADDRESS.quv of the folder; a file read or checked before anything is sent.
    struct Upload {
        QString file;
        terrava::ConfigImage image;
        terrava::WindowValues fields;
    };
    std::vector<DeviceAddress> devices;
    std::vector<Upload> uploads;
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files, QDir::Name)) {
        const QString base = file.chopped(4);
        if (!quv::parseDottedQuad(base)) {
            note(console, QStringLiteral("%1 übergangen: der Name ist keine Adresse").arg(file));
            continue;
        }
        const terrava::ConfigImage fileImage = readConfigFile(dir.filePath(file));
        // What the window uploads after opening the file, as put sends it.
        const terrava::WindowValues fields = terrava::throughFields(terrava::decodeImage(fileImage));
        devices.push_back(parseDeviceAddress(base));
        uploads.push_back(Upload{file, terrava::encodeImage(fields), fields});
    }
    if (devices.empty())
        throw Failure(ExitFile, QStringLiteral("%1: keine Datei ADRESSE.quv").arg(dir.path()));

    std::vector<SiteResult> results(devices.size());
    DeviceBatch batch(options, parallel);
    batch.open();
    batch.run(devices, [&](size_t i, devicelink::DeviceLink &link, const std::function<void()> &finish) {
        const DeviceAddress &device = devices[i];
        const Upload &upload = uploads[i];
        auto exchange = std::make_unique<terrava::ConfigExchange>(link);
        terrava::ConfigExchange *x = exchange.get();
        auto step = std::make_shared<SiteStep>(results[i], finish, [&, i] {
            console.out << QStringLiteral("%1  %2\n").arg(devices[i].text, results[i].text);
            console.out.flush();
        });
        // Where the exchange stands: which reply the gate closing names.
        auto awaited = std::make_shared<QByteArrayView>(devicelink::kQuvUploadReady);
        QObject::connect(x, &terrava::ConfigExchange::packetSent, x, [awaited] { *awaited = devicelink::kQuvUploadAck; });
        QObject::connect(x, &terrava::ConfigExchange::startSent, x, [&, i, x, step, awaited] {
            if (!verify) {
                step->end(true, QStringLiteral("Konfiguration aus %1 gesendet").arg(uploads[i].file));
                return;
            }
            *awaited = devicelink::kQuvDownloadAck;
            x->download(devices[i].address);
        });
        QObject::connect(x, &terrava::ConfigExchange::imageReceived, x,
                         [&, i, step, awaited](const terrava::ConfigImage &image, qsizetype) {
                             if (*awaited != devicelink::kQuvDownloadAck)
                                 return;
                             const QList<int> differing = differingOffsets(uploads[i].image, image);
                             if (differing.isEmpty())
                                 step->end(true, QStringLiteral("Konfiguration aus %1 gesendet, Prüfung bestanden")
                                                     .arg(uploads[i].file));
                             else
                                 step->end(false, QStringLiteral("Prüfung fehlgeschlagen: %1 Bytes weichen ab: %2")
                                                      .arg(differing.size())
                                                      .arg(describeOffsets(differing)));
                         });
        QObject::connect(&link, &devicelink::DeviceLink::gateClosed, x, [step, awaited, &options](bool) {
            step->end(false, noAnswerText(*awaited, QString(), options.intervalMs));
        });
        link.setReplyErrorHandler([step](const QString &text) { step->end(false, text); });
        try {
            const bool sent = x->upload(upload.image, device.address, upload.fields.ipAddress, upload.fields.dhcp,
                                        [changeIp] { return changeIp; });
            if (!sent)
                step->end(false, QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus); mit "
                                                "--change-ip bestätigen; es wurde nichts gesendet.")
                                     .arg(upload.fields.ipAddress));
        } catch (const quv::Error &e) {
            step->end(false, e.text());
        }
        return std::unique_ptr<QObject>(std::move(exchange));
    });
    siteSummary(console, devices, results, QStringLiteral("wiederhergestellt"));
    return std::all_of(results.begin(), results.end(), [](const SiteResult &r) { return r.ok; }) ? ExitOk : ExitDevice;
}

int send(const CommandArguments &args, Console &console)
{
    requirePositionals(args, 2, -1, QStringLiteral("quvctl send ADRESSE BEFEHL..."));
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QStringList commands = args.positionals().mid(1);
    const int port = args.number(QStringLiteral("device-port"), 1, 65535, quvdirect::CommandSender::kDirectPort);

    QStringList invalid;
    for (const QString &command : commands)
        if (!quvdirect::DirectCommand::isValid(command))
            invalid << QStringLiteral("'%1' ist kein Direktbefehl").arg(command);
    if (!invalid.isEmpty())
        throw Failure(ExitUsage, invalid.join(QLatin1Char('\n'))
                                     + QStringLiteral("\nEs wurde nichts gesendet (\"quvctl send --help\" nennt die Befehle)."));

    quvdirect::CommandSender sender{quint16(port)};
    qsizetype sent = 0;
    try {
        sender.setTargetHost(device.text);
        for (const QString &command : commands) {
            sender.sendCommand(command);
            ++sent;
        }
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, QStringLiteral("%1: '%2' nicht gesendet: %3 (%4 von %5 gesendet)")
                                       .arg(device.text, sent < commands.size() ? commands[sent] : QString(), e.text())
                                       .arg(sent)
                                       .arg(commands.size()));
    }
    console.out << QStringLiteral("%1: %2 Befehle an Port %3 gesendet\n").arg(device.text).arg(sent).arg(port);
    return ExitOk;
}

// A command that does not search, called as one that does.
template <int (*command)(const CommandArguments &, Console &)>
int withoutInterfaces(const CommandArguments &args, Console &console, const InterfaceSource &)
{
    return command(args, console);
}

// A command: its name, its help and the options it takes besides -h/--help.
struct CommandEntry {
    const char *name;
    const QString *help;
    QList<QCommandLineOption> options;
    int (*run)(const CommandArguments &, Console &, const InterfaceSource &);
};

const QList<QCommandLineOption> kLinkOptions{
    valueOption({QStringLiteral("timeout")}),
    valueOption({QStringLiteral("port")}),
    valueOption({QStringLiteral("device-port")}),
};
const QCommandLineOption kOutputOption = valueOption({QStringLiteral("output"), QStringLiteral("o")});

const CommandEntry kCommands[] = {
    {"search", &kSearchHelp,
     kLinkOptions + QList<QCommandLineOption>{valueOption({QStringLiteral("broadcast")}),
                                              flagOption({QStringLiteral("all-interfaces")}),
                                              flagOption({QStringLiteral("json")})},
     search},
    {"get", &kGetHelp, kLinkOptions + QList<QCommandLineOption>{kOutputOption}, withoutInterfaces<get>},
    {"put", &kPutHelp,
     kLinkOptions + QList<QCommandLineOption>{flagOption({QStringLiteral("verify")}),
                                              flagOption({QStringLiteral("change-ip")})},
     withoutInterfaces<put>},
    {"show", &kShowHelp, {}, withoutInterfaces<show>},
    {"diff", &kDiffHelp, kLinkOptions, withoutInterfaces<diff>},
    {"export", &kExportHelp, {kOutputOption}, withoutInterfaces<exportJson>},
    {"import", &kImportHelp, {kOutputOption}, withoutInterfaces<importJson>},
    {"flash", &kFlashHelp,
     kLinkOptions + QList<QCommandLineOption>{flagOption({QStringLiteral("no-progress")}),
                                              valueOption({QStringLiteral("parallel")}),
                                              flagOption({QStringLiteral("all")}),
                                              flagOption({QStringLiteral("all-interfaces")})},
     flash},
    {"backup", &kBackupHelp,
     kLinkOptions + QList<QCommandLineOption>{valueOption({QStringLiteral("parallel")}),
                                              flagOption({QStringLiteral("all-interfaces")})},
     backup},
    {"restore", &kRestoreHelp,
     kLinkOptions + QList<QCommandLineOption>{valueOption({QStringLiteral("parallel")}),
                                              flagOption({QStringLiteral("verify")}),
                                              flagOption({QStringLiteral("change-ip")})},
     withoutInterfaces<restore>},
    {"send", &kSendHelp, {valueOption({QStringLiteral("device-port")})}, withoutInterfaces<send>},
};

const CommandEntry *findCommand(const QString &name)
{
    for (const CommandEntry &c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace

int run(const QStringList &args, Console &console, const InterfaceSource &interfaces)
{
    const QString command = args.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        const CommandEntry *entry = findCommand(args.value(1));
        console.out << (entry ? *entry->help : kOverview);
        return ExitOk;
    }
    const CommandEntry *entry = findCommand(command);
    if (!entry) {
        console.err << (command.isEmpty() ? QStringLiteral("quvctl: kein Befehl angegeben\n")
                                          : QStringLiteral("quvctl: unbekannter Befehl '%1'\n").arg(command))
                    << QStringLiteral("\"quvctl --help\" zeigt die Befehle.\n");
        return ExitUsage;
    }
    try {
        CommandArguments arguments(entry->options);
        if (!arguments.read(args.mid(1))) {
            console.out << *entry->help;
            return ExitOk;
        }
        return entry->run(arguments, console, interfaces);
    } catch (const Failure &f) {
        console.err << QStringLiteral("quvctl %1: %2\n").arg(command, f.text());
        return f.code();
    }
}

} // namespace quvctl
