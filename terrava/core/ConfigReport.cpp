#include "terrava/core/ConfigReport.h"

#include "terrava/core/ConfigFields.h"
#include "terrava/core/FieldRules.h"

#include <QStringList>

namespace terrava {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A table's header row and body; cells already HTML.
QString table(const QStringList &heads, const std::vector<QStringList> &rows)
{
    QString s = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    for (const QString &h : heads)
        s += QStringLiteral("<th align=\"left\">%1</th>").arg(h);
    s += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList &row : rows) {
        s += QStringLiteral("<tr>");
        for (const QString &cell : row)
            s += QStringLiteral("<td>%1</td>").arg(cell);
        s += QStringLiteral("</tr>");
    }
    return s + QStringLiteral("</tbody></table>");
}

bool hasDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

QString yesNo(bool ticked)
{
    return ticked ? QStringLiteral("ja") : QStringLiteral("nein");
}

QString ConfigPage::html(const WindowValues &v) const
{
    const auto cell = [&v](const ConfigField &f) -> QString {
        if (f.control == ConfigField::Control::CheckBox)
            return yesNo(*f.check(v));
        if (f.control == ConfigField::Control::PlainText)
            return escaped(f.shown(v));
        if (f.kind == FieldKind::Group && !hasDigit(*f.text(v)))
            return QString();
        // The field's text as it reads back, its blanks as spaces rather than "_".
        QString text = escaped(readBackText(f.kind, fitFieldText(f.kind, *f.text(v))).trimmed());
        if (!f.unit.isEmpty())
            text += QLatin1Char(' ') + escaped(f.unit);
        return text;
    };

    const ConfigField &name = configField(NetworkRow::DeviceName);
    QString s = QStringLiteral("<h2>%1</h2>").arg(escaped(name.shown(v)));

    // The network block in the window's order, below the name.
    std::vector<QStringList> network;
    for (NetworkRow row : {NetworkRow::DeviceName, NetworkRow::Dhcp, NetworkRow::IpAddress, NetworkRow::Subnet,
                           NetworkRow::Gateway, NetworkRow::KnxAddr, NetworkRow::Release}) {
        const ConfigField &f = configField(row);
        QString text = cell(f);
        if (v.dhcp && f.control == ConfigField::Control::Masked && f.kind == FieldKind::Ipv4)
            text += QStringLiteral(" (ausgeblendet: DHCP)");
        network.push_back({escaped(f.caption), text});
    }
    s += QStringLiteral("<h3>Netzwerk und KNX</h3>") + table({QStringLiteral("Feld"), QStringLiteral("Wert")}, network);

    // The grid in two tables: the settings of each channel, then its group addresses.
    const auto gridTable = [&](int firstRow, int endRow) {
        QStringList heads{QString()};
        for (int column = 0; column < ConfigGrid::kColumns; ++column)
            heads << escaped(ConfigGrid::columnCaption(column));
        std::vector<QStringList> rows;
        for (int r = firstRow; r < endRow; ++r) {
            for (int number = 1; number <= ConfigGrid::fieldsPerCell(r); ++number) {
                QStringList line{escaped(ConfigGrid::cellCaption(r, number))};
                bool any = false;
                for (int column = 0; column < ConfigGrid::kColumns; ++column)
                    line << QString();
                for (const ConfigField &f : configFields()) {
                    if (f.area != ConfigField::Area::Grid || f.row != r || f.number != number)
                        continue;
                    QString text = cell(f);
                    if (groupNote && f.kind == FieldKind::Group && !text.isEmpty()) {
                        const QString note = groupNote(*f.text(v));
                        if (!note.isEmpty())
                            text += QStringLiteral("<br/><small>%1</small>").arg(escaped(note));
                    }
                    line[f.column + 1] = text;
                    any = true;
                }
                if (any)
                    rows.push_back(line);
            }
        }
        // The master column holds only a level: the group table goes without it.
        if (firstRow >= ConfigGrid::SwitchRow) {
            heads.removeLast();
            for (QStringList &row : rows)
                row.removeLast();
        }
        return table(heads, rows);
    };
    s += QStringLiteral("<h3>Kanäle</h3>") + gridTable(ConfigGrid::AutoRow, ConfigGrid::SwitchRow);
    s += QStringLiteral("<h3>Gruppenadressen</h3>") + gridTable(ConfigGrid::SwitchRow, ConfigGrid::kRows);
    return s;
}

} // namespace terrava
