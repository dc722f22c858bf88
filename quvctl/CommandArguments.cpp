#include "quvctl/CommandArguments.h"

#include "quvctl/Failure.h"

#include <algorithm>

namespace quvctl {

namespace {

const QString kHelp = QStringLiteral("help");

QList<QCommandLineOption> withHelp(const QList<OptionRow> &rows)
{
    QList<QCommandLineOption> options{QCommandLineOption(QStringList{kHelp, QStringLiteral("h")})};
    for (const OptionRow &row : rows)
        options << row.option();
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

QString OptionRow::term() const
{
    QStringList written;
    for (const QString &name : names)
        written << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    // The short spelling first, as manual pages give it: "-o, --output".
    std::stable_sort(written.begin(), written.end(),
                     [](const QString &a, const QString &b) { return a.size() == 2 && b.size() != 2; });
    return written.join(QStringLiteral(", ")) + (argument.isEmpty() ? QString() : QLatin1Char(' ') + argument);
}

QCommandLineOption OptionRow::option() const
{
    return argument.isEmpty() ? QCommandLineOption(names) : QCommandLineOption(names, help, argument);
}

CommandArguments::CommandArguments(const QList<OptionRow> &options, const QString &usage)
    : m_rows(options), m_usage(usage), m_parser(withHelp(options))
{
}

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

int CommandArguments::number(const QString &name, int min, int max) const
{
    for (const OptionRow &row : m_rows)
        if (row.names.first() == name)
            return number(name, min, max, row.fallback.toInt());
    // Asked for an option the command does not have: a mistake in the table.
    Q_ASSERT_X(false, "CommandArguments::number", qPrintable(name));
    return number(name, min, max, 0);
}

} // namespace quvctl
