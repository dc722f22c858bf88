#include "common/OptionParser.h"

namespace quv {

OptionParser::OptionParser(const QList<QCommandLineOption> &options) : m_options(options)
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions(options);
}

std::optional<OptionProblem> OptionParser::parse(const QStringList &arguments)
{
    if (m_parser.parse(arguments))
        return std::nullopt;
    return problemIn(arguments);
}

const QCommandLineOption *OptionParser::find(const QString &name) const
{
    for (const QCommandLineOption &option : m_options)
        if (option.names().contains(name))
            return &option;
    return nullptr;
}

// Qt tells a failure only as an English sentence. Its reading rules are few: a word after
// one or two dashes names an option, up to a "="; an option that takes a value takes the
// next argument when it has no "="; "--" ends the options. Following them once more finds
// the first argument that broke them.
OptionProblem OptionParser::problemIn(const QStringList &arguments) const
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        const QString written = argument.section(QLatin1Char('='), 0, 0);
        const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
        const QCommandLineOption *option = find(name);
        if (!option)
            return {OptionProblem::UnknownOption, argument};
        const bool hasValue = argument.contains(QLatin1Char('='));
        if (option->valueName().isEmpty()) {
            if (hasValue)
                return {OptionProblem::UnexpectedValue, written};
        } else if (!hasValue) {
            if (i + 1 == arguments.size())
                return {OptionProblem::MissingValue, argument};
            ++i;
        }
    }
    return {};
}

} // namespace quv
