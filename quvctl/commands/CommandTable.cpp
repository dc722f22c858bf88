#include "quvctl/commands/CommandTable.h"

#include "quvctl/SiteRoutineText.h"
#include "terrava/site/FolderError.h"

namespace quvctl {

namespace {

constexpr qsizetype kWidth = 94;      // the help's lines, as wide as a console shows them
constexpr qsizetype kTermWidth = 25;  // "  --timeout MS           text"
constexpr qsizetype kCommandWidth = 35; // the overview's "  get ADRESSE -o DATEI.quv   text"

const QString kSummary = QStringLiteral("Quv4-Geräte von der Kommandozeile: Suche, Konfiguration, Firmware, Direktbefehle");

// TEXT broken into lines of at most kWidth characters at its spaces, the first line after
// FIRST, each further one after as many spaces as REST says.
QString wrapped(const QString &text, const QString &first, qsizetype rest)
{
    QString out = first;
    qsizetype column = first.size();
    bool lineEmpty = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += QLatin1Char('\n') + QString(rest, QLatin1Char(' '));
            column = rest;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + QLatin1Char('\n');
}

// "  TERM   text" with the text wrapped under itself; a term too wide for its column has
// the text on the next line.
QString entry(const QString &term, const QString &text, qsizetype width = kTermWidth)
{
    const QString head = QStringLiteral("  ") + term;
    if (head.size() + 2 > width)
        return head + QLatin1Char('\n') + wrapped(text, QString(width, QLatin1Char(' ')), width);
    return wrapped(text, head.leftJustified(width), width);
}

QString exitCodesText(const std::vector<std::pair<int, QString>> &codes)
{
    QString out = QStringLiteral("Rückgabewerte:\n");
    for (const auto &[code, text] : codes)
        out += wrapped(text, QStringLiteral("  %1  ").arg(code), 5);
    return out;
}

QString usageText(const Command &command)
{
    QString out;
    for (qsizetype i = 0; i < command.usage.size(); ++i)
        out += (i == 0 ? QStringLiteral("Aufruf: ") : QStringLiteral("        ")) + usageLine(command, i)
            + QLatin1Char('\n');
    return out;
}

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == c.name)
            return &c;
    return nullptr;
}

const QString kDeviceFailure = QStringLiteral(
    "ein Gerät hat nicht rechtzeitig geantwortet, eine Übertragung oder Prüfung ist fehlgeschlagen, oder die Suche "
    "hat kein Gerät gefunden");

} // namespace

QString usageLine(const Command &command, qsizetype form, const QString &options)
{
    QStringList parts{QStringLiteral("quvctl"), command.name};
    if (!command.usage[form].isEmpty())
        parts << command.usage[form];
    if (!command.options.isEmpty())
        parts << options;
    return parts.join(QLatin1Char(' '));
}

QString programSummary()
{
    return kSummary;
}

QString optionText(const OptionRow &row)
{
    if (row.fallback.isNull())
        return row.help;
    const QString fallback = QStringLiteral("Vorgabe %1").arg(row.fallback.toString());
    // "(1 bis 32)" becomes "(1 bis 32, Vorgabe 1)".
    if (row.help.endsWith(QLatin1Char(')')))
        return row.help.chopped(1) + QStringLiteral(", ") + fallback + QLatin1Char(')');
    return row.help + QStringLiteral(" (") + fallback + QLatin1Char(')');
}

const std::vector<Command> &commands()
{
    static const std::vector<Command> table{
        searchCommand(),  getCommand(),     putCommand(),  showCommand(),    diffCommand(),
        exportCommand(),  importCommand(),  flashCommand(), backupCommand(), restoreCommand(),
        sendCommand(),    historyCommand(), reportCommand(), etsCommand(),   checkCommand(),
    };
    return table;
}

std::vector<std::pair<int, QString>> exitCodes(const Command &command)
{
    const bool devices = command.reach & ReachesDevices;
    std::vector<std::pair<int, QString>> codes{{ExitOk, QStringLiteral("erfolgreich")}};
    QStringList failure;
    if (!command.ownFailure.isEmpty())
        failure << command.ownFailure;
    if (devices)
        failure << kDeviceFailure;
    if (!failure.isEmpty())
        codes.emplace_back(1, failure.join(QStringLiteral("; ")));
    codes.emplace_back(ExitUsage, devices ? QStringLiteral("falscher Aufruf: Befehl, Option, Adresse oder "
                                                           "Direktbefehl; es wurde nichts gesendet")
                                          : QStringLiteral("falscher Aufruf: Befehl, Option oder Argument"));
    if (command.reach & ReachesFiles)
        codes.emplace_back(ExitFile, QStringLiteral("Dateifehler: nicht lesbar oder schreibbar, zu kurz, keine gültige "
                                                    "Firmware, kein gültiges JSON oder ein Feldtext, der sich nicht "
                                                    "umwandeln lässt"));
    if (devices)
        codes.emplace_back(ExitNetwork, QStringLiteral("Netzwerkfehler: Port belegt oder Datagramm vom System abgewiesen"));
    return codes;
}

std::vector<std::pair<int, QString>> allExitCodes()
{
    Command every;
    every.reach = ReachesFiles | ReachesDevices;
    std::vector<std::pair<int, QString>> codes = exitCodes(every);
    // Code 1 of the commands that give it a meaning of their own, after the devices' one.
    for (const Command &c : commands())
        if (!c.ownFailure.isEmpty())
            codes[1].second += QStringLiteral("; ") + c.name + QStringLiteral(": ") + c.ownFailure;
    return codes;
}

QString commandHelp(const Command &command)
{
    QString out = usageText(command) + QLatin1Char('\n') + wrapped(command.purpose, QString(), 0)
        + QStringLiteral("\nBeispiel:\n  ") + command.example + QLatin1Char('\n');
    QStringList headings;
    for (const OptionRow &row : command.options)
        if (!headings.contains(row.heading))
            headings << row.heading;
    for (const QString &heading : headings) {
        out += QLatin1Char('\n') + (heading.isEmpty() ? QStringLiteral("Optionen") : heading) + QStringLiteral(":\n");
        for (const OptionRow &row : command.options)
            if (row.heading == heading)
                out += entry(row.term(), optionText(row));
    }
    if (!command.details.isEmpty())
        out += QLatin1Char('\n') + command.details;
    return out + QLatin1Char('\n') + exitCodesText(exitCodes(command));
}

QString overviewHelp()
{
    QString list;
    for (const Command &c : commands())
        list += entry(usageLine(c, 0).section(QLatin1Char(' '), 1).remove(QStringLiteral(" [OPTIONEN]")), c.purpose,
                      kCommandWidth);
    return QStringLiteral("quvctl - ") + kSummary
        + QStringLiteral("\n\nAufruf: quvctl BEFEHL [OPTIONEN] [ARGUMENTE]\n\nBefehle:\n") + list
        + QStringLiteral("\n\"quvctl BEFEHL --help\" beschreibt einen Befehl, seine Optionen und seine Rückgabewerte.\n\n")
        + QString::fromUtf8(kSiteRoutineUtf8) + QLatin1Char('\n') + addressHelp() + QLatin1Char('\n')
        + exitCodesText(allExitCodes());
}

int run(const QStringList &args, Console &console, const InterfaceSource &interfaces)
{
    const QString command = args.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        const Command *entry = findCommand(args.value(1));
        console.out << (entry ? commandHelp(*entry) : overviewHelp());
        return ExitOk;
    }
    const Command *entry = findCommand(command);
    if (!entry) {
        console.err << (command.isEmpty() ? QStringLiteral("quvctl: kein Befehl angegeben\n")
                                          : QStringLiteral("quvctl: unbekannter Befehl '%1'\n").arg(command))
                    << QStringLiteral("\"quvctl --help\" zeigt die Befehle.\n");
        return ExitUsage;
    }
    try {
        QStringList forms;
        for (qsizetype i = 0; i < entry->usage.size(); ++i)
            forms << usageLine(*entry, i);
        CommandArguments arguments(entry->options, forms.join(QStringLiteral(" oder ")));
        if (!arguments.read(args.mid(1))) {
            console.out << commandHelp(*entry);
            return ExitOk;
        }
        return entry->run(CommandContext{arguments, console, interfaces});
    } catch (const Failure &f) {
        console.err << QStringLiteral("quvctl %1: %2\n").arg(command, f.text());
        return f.code();
    } catch (const site::FolderError &e) {
        console.err << QStringLiteral("quvctl %1: %2\n").arg(command, e.text());
        return ExitFile;
    }
}

} // namespace quvctl
