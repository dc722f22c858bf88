#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quv {

// Why a command line could not be read, as data: each program words it in its own
// language, so that Qt's own texts never reach the user.
struct OptionProblem {
    enum Kind {
        UnknownOption,   // argument: as written, "=value" included
        MissingValue,    // an option that takes a value ends the line; argument: the option
        UnexpectedValue, // "--flag=value"; argument: the part before "="
        Other,           // Qt refused the line for a reason not named here; argument empty
    };
    Kind kind = Other;
    QString argument;
};

// Qt's command-line parser with its options at hand. Options may stand anywhere, written
// with two dashes or one ("--timeout 5", "--timeout=5", "-o FILE"); "--" ends them. Given
// twice, an option's last value counts.
class OptionParser {
public:
    explicit OptionParser(const QList<QCommandLineOption> &options);

    // Reads the arguments; the first names the program and is skipped. nullopt when the
    // line is good. Whatever the outcome, isSet() tells which known options were given,
    // so that a help option can win over a mistake elsewhere on the line.
    std::optional<OptionProblem> parse(const QStringList &arguments);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    QStringList values(const QCommandLineOption &option) const { return m_parser.values(option); }
    QStringList values(const QString &name) const { return m_parser.values(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

private:
    const QCommandLineOption *find(const QString &name) const;
    OptionProblem problemIn(const QStringList &arguments) const;

    QList<QCommandLineOption> m_options;
    QCommandLineParser m_parser;
};

} // namespace quv
