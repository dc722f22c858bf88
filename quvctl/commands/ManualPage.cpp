// The manual page quvctl(1), written from the command table: the overview's introduction,
// then each command with its usage, purpose, example, options and further paragraphs, and
// the exit codes once for all.
#include "quvctl/SiteRoutineText.h"
#include "quvctl/commands/CommandTable.h"

namespace quvctl {

namespace {

// roff text: backslashes, hyphens as minus signs (options are typed as they read), every
// character beyond ASCII as a named glyph so that no encoding has to be guessed, and no
// line that could be taken for a request.
QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else if (c.unicode() > 0x7f)
            out += QStringLiteral("\\[u%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(
                QStringLiteral("\\[U"), QStringLiteral("\\[u"));
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// A text as the help writes it (lines broken at their width, lists and examples indented):
// its paragraphs filled, its indented lines kept as they stand.
QString paragraphs(const QString &text)
{
    QString out;
    bool inParagraph = false;
    bool inBlock = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const bool indented = line.startsWith(QLatin1Char(' '));
        if (line.trimmed().isEmpty()) {
            if (inBlock)
                out += QStringLiteral(".fi\n.RE\n");
            inParagraph = inBlock = false;
            continue;
        }
        if (indented && !inBlock) {
            out += QStringLiteral(".RS 2\n.nf\n");
            inBlock = true;
        } else if (!indented && inBlock) {
            out += QStringLiteral(".fi\n.RE\n");
            inBlock = false;
            inParagraph = false;
        }
        if (!indented && !inParagraph) {
            out += QStringLiteral(".PP\n");
            inParagraph = true;
        }
        out += escaped(indented ? line.mid(2) : line) + QLatin1Char('\n');
    }
    if (inBlock)
        out += QStringLiteral(".fi\n.RE\n");
    return out;
}

// "\fBquvctl get\fR ADRESSE -o DATEI.quv [\fIOPTIONEN\fR]".
QString synopsisLine(const Command &command, qsizetype form)
{
    const QString marker = QStringLiteral("@OPTIONEN@");
    QString line = escaped(usageLine(command, form, marker));
    line.replace(marker, QStringLiteral("[\\fIOPTIONEN\\fR]"));
    const QString name = QStringLiteral("quvctl ") + escaped(command.name);
    return QStringLiteral("\\fB") + name + QStringLiteral("\\fR") + line.mid(name.size());
}

QString tagged(const QString &term, const QString &text)
{
    return QStringLiteral(".TP\n.B ") + escaped(term) + QLatin1Char('\n') + escaped(text) + QLatin1Char('\n');
}

QString commandSection(const Command &command)
{
    QString out = QStringLiteral(".SS \"quvctl ") + command.name + QStringLiteral("\"\n");
    for (qsizetype i = 0; i < command.usage.size(); ++i)
        out += QStringLiteral(".PP\n") + synopsisLine(command, i) + QLatin1Char('\n');
    out += QStringLiteral(".PP\n") + escaped(command.purpose) + QLatin1Char('\n');
    out += QStringLiteral(".PP\nBeispiel:\n.RS 2\n.nf\n") + escaped(command.example) + QStringLiteral("\n.fi\n.RE\n");
    QStringList headings;
    for (const OptionRow &row : command.options)
        if (!headings.contains(row.heading))
            headings << row.heading;
    for (const QString &heading : headings) {
        out += QStringLiteral(".PP\n") + escaped(heading.isEmpty() ? QStringLiteral("Optionen") : heading)
            + QStringLiteral(":\n");
        for (const OptionRow &row : command.options)
            if (row.heading == heading)
                out += tagged(row.term(), optionText(row));
    }
    out += paragraphs(command.details);
    QStringList codes;
    for (const auto &code : exitCodes(command))
        codes << QString::number(code.first);
    out += QStringLiteral(".PP\n") + escaped(QStringLiteral("Rückgabewerte: ") + codes.join(QStringLiteral(", ")))
        + QStringLiteral(" (siehe EXIT STATUS).\n");
    return out;
}

} // namespace

QString manualPage(const QString &version, const QString &date)
{
    QString page = QStringLiteral(".\\\" Written from quvctl's command table at build time; do not edit.\n");
    page += QStringLiteral(".TH QUVCTL 1 \"%1\" \"quv4\\-tools %2\" \"Quv4 tools\"\n").arg(date, escaped(version));
    page += QStringLiteral(".SH NAME\nquvctl \\- ") + escaped(programSummary()) + QLatin1Char('\n');
    page += QStringLiteral(".SH SYNOPSIS\n");
    for (const Command &c : commands())
        for (qsizetype i = 0; i < c.usage.size(); ++i)
            page += synopsisLine(c, i) + QStringLiteral("\n.br\n");
    page += QStringLiteral(".SH DESCRIPTION\n");
    page += paragraphs(QStringLiteral("Jeder Befehl ist unter COMMANDS beschrieben, wie \"quvctl BEFEHL --help\" ihn "
                                      "beschreibt: was er tut, ein Beispiel, seine Optionen und seine Rückgabewerte.\n"));
    page += paragraphs(QString::fromUtf8(kSiteRoutineUtf8)) + paragraphs(addressHelp());
    page += QStringLiteral(".SH COMMANDS\n");
    for (const Command &c : commands())
        page += commandSection(c);
    page += QStringLiteral(".SH EXIT STATUS\n");
    for (const auto &[code, text] : allExitCodes())
        page += tagged(QString::number(code), text);
    page += QStringLiteral(".SH SEE ALSO\n.BR terrava (1),\n.BR quvflash (1),\n.BR quvdirect (1),\n.BR quvsim (1)\n");
    return page;
}

} // namespace quvctl
