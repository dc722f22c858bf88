#pragma once

#include "common/OptionParser.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace quvctl {

// The arguments of one command, read with that command's options. Every command also
// takes -h/--help. Options are named without their dashes ("timeout", "output").
class CommandArguments {
public:
    explicit CommandArguments(const QList<QCommandLineOption> &options);

    // Reads the arguments after the command's name. False when help is asked for: -h or
    // --help before "--" wins over anything else on the line, even where an option would
    // take it as its value. Raises a usage Failure for an unknown option, a missing value
    // or a value given to an option that takes none.
    bool read(const QStringList &args);

    bool has(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // Every value of an option given more than once, in the order given.
    QStringList values(const QString &name) const;
    QStringList positionals() const { return m_parser.positionalArguments(); }

    // An option's value as a whole number from min to max, or the fallback when it is
    // not given. Raises a usage Failure for anything else.
    int number(const QString &name, int min, int max, int fallback) const;

private:
    quv::OptionParser m_parser;
};

// An option without a value, and one that takes a value; the first name is the one the
// option is asked for by.
QCommandLineOption flagOption(const QStringList &names);
QCommandLineOption valueOption(const QStringList &names);

} // namespace quvctl
