#include "quvctl/CommandArguments.h"

#include "quvctl/Failure.h"

namespace quvctl {

namespace {

const QString kHelp = QStringLiteral("help");

QList<QCommandLineOption> withHelp(QList<QCommandLineOption> options)
{
    options.prepend(flagOption({kHelp, QStringLiteral("h")}));
    return options;
}

// "-h" or "--help" before "--" asks for help wherever it stands: it wins over any mistake
// on the line, and in "-o --help" the user has forgotten the file's name rather than named
// a file "--help". Other spellings the parser reads as help (-help, --h) count on a
// line without mistakes only.
bool namesHelp(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

} // namespace

QCommandLineOption flagOption(const QStringList &names)
{
    return QCommandLineOption(names);
}

QCommandLineOption valueOption(const QStringList &names)
{
    return QCommandLineOption(names, QString(), QStringLiteral("WERT"));
}

CommandArguments::CommandArguments(const QList<QCommandLineOption> &options) : m_parser(withHelp(options)) {}

bool CommandArguments::read(const QStringList &args)
{
    // The parser skips its first argument, the program's name.
    const std::optional<quv::OptionProblem> problem = m_parser.parse(QStringList{QStringLiteral("quvctl")} + args);
    if (namesHelp(args) || (!problem && m_parser.isSet(kHelp)))
        return false;
    if (!problem)
        return true;
    switch (problem->kind) {
    case quv::OptionProblem::UnknownOption:
        // The line is printed after the command's name: "--help" after it lists its options.
        throw Failure(ExitUsage, QStringLiteral("Unbekannte Option '%1'\n\"--help\" nach dem Befehl zeigt seine Optionen.")
                                     .arg(problem->argument));
    case quv::OptionProblem::MissingValue:
        throw Failure(ExitUsage, QStringLiteral("Option '%1' verlangt einen Wert").arg(problem->argument));
    case quv::OptionProblem::UnexpectedValue:
        throw Failure(ExitUsage, QStringLiteral("Option '%1' nimmt keinen Wert").arg(problem->argument));
    case quv::OptionProblem::Other:
        break;
    }
    throw Failure(ExitUsage, QStringLiteral("die Optionen lassen sich nicht lesen"));
}

int CommandArguments::number(const QString &name, int min, int max, int fallback) const
{
    if (!has(name))
        return fallback;
    const QString text = value(name);
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (!ok || number < min || number > max)
        throw Failure(ExitUsage, QStringLiteral("--%1 verlangt eine ganze Zahl von %2 bis %3, nicht '%4'")
                                     .arg(name)
                                     .arg(min)
                                     .arg(max)
                                     .arg(text));
    return number;
}

} // namespace quvctl
