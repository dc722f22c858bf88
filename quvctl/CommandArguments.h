#pragma once

#include "common/OptionParser.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quvctl {

// One option of a command, as its help and its manual page give it and as the parser reads
// it: its names (the long one first, the one it is asked for by), the name of its value
// (empty for an option without a value), one help line, its default as a value (null when
// there is none; the help adds "(Vorgabe …)") and the heading it is listed under (empty: the
// command's own options).
struct OptionRow {
    QStringList names;
    QString argument;
    QString help;
    QVariant fallback = QVariant();
    QString heading = QString();

    // "-o, --output DATEI", "--timeout MS".
    QString term() const;
    QCommandLineOption option() const;
};

// The arguments of one command, read with that command's options. Every command also
// takes -h/--help. Options are named without their dashes ("timeout", "output").
class CommandArguments {
public:
    // usage: the command's forms as its help writes them ("quvctl get ADRESSE -o DATEI.quv
    // [OPTIONEN]"), for the failures that name them.
    explicit CommandArguments(const QList<OptionRow> &options, const QString &usage = QString());

    // Reads the arguments after the command's name. False when help is asked for: -h or
    // --help before "--" wins over anything else on the line, even where an option would
    // take it as its value. Raises a usage Failure for an unknown option, a missing value
    // or a value given to an option that takes none.
    bool read(const QStringList &args);

    bool has(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // Every value of an option given more than once, in the order given.
    QStringList values(const QString &name) const { return m_parser.values(name); }
    QStringList positionals() const { return m_parser.positionalArguments(); }

    // An option's value as a whole number from min to max, or the fallback when it is
    // not given. Raises a usage Failure for anything else.
    int number(const QString &name, int min, int max, int fallback) const;
    // The same with the default of the option's row.
    int number(const QString &name, int min, int max) const;

    const QString &usage() const { return m_usage; }

private:
    QList<OptionRow> m_rows;
    QString m_usage;
    quv::OptionParser m_parser;
};

} // namespace quvctl
