/*
 * Sorts a command's arguments into flags, option values and positionals in one left-to-right pass,
 * and converts stored values to numbers on request. The option table decides whether a name takes
 * a value. Both stages report bad input by throwing a Failure with ExitUsage, but a malformed or
 * out-of-range number surfaces only when number() is called.
 */
#include "quvctl/ArgParser.h"

#include "quvctl/Failure.h"

namespace quvctl {

namespace {

const OptionDef *findOption(const std::vector<OptionDef> &options, const QString &name)
{
    for (const OptionDef &option : options)
        if (option.names.contains(name))
            return &option;
    return nullptr;
}

} // namespace

int ParsedArgs::number(const QString &name, int min, int max, int fallback) const
{
    if (!m_values.contains(name))
        return fallback;
    const QString text = m_values.value(name);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < min || value > max)
        throw Failure(ExitUsage, QStringLiteral("%1 verlangt eine ganze Zahl von %2 bis %3, nicht '%4'")
                                     .arg(name).arg(min).arg(max).arg(text));
    return value;
}

ParsedArgs parseArgs(const QStringList &args, const std::vector<OptionDef> &options)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            parsed.m_positionals.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = arg;
        QString inlineValue;
        bool hasInlineValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Only double-dash names split, and at the first '=', so "--a=b=c" gives the value "b=c";
        // "-o=x" is looked up whole.
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
            hasInlineValue = true;
        }
        const OptionDef *option = findOption(options, name);
        if (!option)
            throw Failure(ExitUsage, QStringLiteral("Unbekannte Option '%1'").arg(arg));
        // Values and flags are stored under the first name, so callers must query by it, not by an
        // alias. A repeated option keeps its last value.
        const QString &key = option->names.first();
        if (!option->takesValue) {
            if (hasInlineValue)
                throw Failure(ExitUsage, QStringLiteral("Option '%1' nimmt keinen Wert").arg(name));
            parsed.m_flags.insert(key);
            continue;
        }
        if (hasInlineValue) {
            parsed.m_values.insert(key, inlineValue);
        } else if (i + 1 < args.size()) {
            // The next argument is taken unexamined, even if it starts with a dash or is "--".
            parsed.m_values.insert(key, args[++i]);
        } else {
            throw Failure(ExitUsage, QStringLiteral("Option '%1' verlangt einen Wert").arg(name));
        }
    }
    return parsed;
}

} // namespace quvctl
