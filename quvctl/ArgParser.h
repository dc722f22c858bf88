#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

struct OptionDef {
    QStringList names; // "--timeout", "-o"; the first is the name the values are kept under
    bool takesValue = false;
};

// The arguments of one command. Options may stand anywhere; "--" ends them.
class ParsedArgs {
public:
    bool has(const QString &name) const { return m_flags.contains(name) || m_values.contains(name); }
    QString value(const QString &name) const { return m_values.value(name); }
    const QStringList &positionals() const { return m_positionals; }

    // An option's value as a whole number from min to max, or the fallback when it is
    // not given. Raises a usage Failure for anything else.
    int number(const QString &name, int min, int max, int fallback) const;

private:
    friend ParsedArgs parseArgs(const QStringList &, const std::vector<OptionDef> &);
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QStringList m_positionals;
};

// Raises a usage Failure for an unknown option or one that lacks its value.
ParsedArgs parseArgs(const QStringList &args, const std::vector<OptionDef> &options);

} // namespace quvctl
