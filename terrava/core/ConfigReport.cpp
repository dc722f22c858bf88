#include "terrava/core/ConfigReport.h"

#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/core/FieldMask.h"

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
    QString s = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" style=\"border-style: solid\"><thead><tr>");
    // Fixed shares of the width: the caption column a fifth, the others alike.
    const int first = heads.size() == 2 ? 35 : 20;
    const int other = (100 - first) / int(std::max<qsizetype>(1, heads.size() - 1));
    for (qsizetype i = 0; i < heads.size(); ++i)
        s += QStringLiteral("<th align=\"left\" width=\"%1%\">%2</th>").arg(i == 0 ? first : other).arg(heads[i]);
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

QString ConfigPage::html(const ConfigImage &image) const
{
    const WindowValues v = throughFields(decodeImage(image));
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

    // The network block in the window's order, below the name: a line per field.
    QStringList network;
    for (NetworkRow row : {NetworkRow::DeviceName, NetworkRow::Dhcp, NetworkRow::IpAddress, NetworkRow::Subnet,
                           NetworkRow::Gateway, NetworkRow::KnxAddr, NetworkRow::Release}) {
        const ConfigField &f = configField(row);
        QString text = cell(f);
        if (v.dhcp && f.control == ConfigField::Control::Masked && f.kind == FieldKind::Ipv4)
            text += QStringLiteral(" (ausgeblendet: DHCP)");
        network << QStringLiteral("%1: <b>%2</b>").arg(escaped(f.caption), text);
    }
    s += QStringLiteral("<h3>Netzwerk und KNX</h3><p>%1</p>").arg(network.join(QStringLiteral("<br/>")));

    // The grid as the window lays it out, a row for each of its rows: the settings of each
    // channel, then its group addresses. A cell of several addresses lists the filled ones
    // one below the other, each after its number ("2: 01.2.003"), as the window stacks them.
    const auto gridTable = [&](int firstRow, int endRow, int columns) {
        QStringList heads{QString()};
        for (int column = 0; column < columns; ++column)
            heads << escaped(ConfigGrid::columnCaption(column));
        std::vector<QStringList> rows;
        for (int r = firstRow; r < endRow; ++r) {
            QStringList line{escaped(ConfigGrid::rowCaption(r))};
            std::vector<QStringList> cells(static_cast<size_t>(columns));
            for (const ConfigField &f : configFields()) {
                if (f.area != ConfigField::Area::Grid || f.row != r || f.column >= columns)
                    continue;
                QString text = cell(f);
                if (text.isEmpty())
                    continue;
                if (groupNote && f.kind == FieldKind::Group) {
                    const Note note = groupNote(f.groupSlot(), textToGroupAddress(*f.text(v)));
                    if (note.marked)
                        text += QStringLiteral(" <small><b>%1</b></small>").arg(escaped(note.text));
                    else if (!note.text.isEmpty())
                        text += QStringLiteral(" <small>%1</small>").arg(escaped(note.text));
                }
                if (ConfigGrid::fieldsPerCell(r) > 1)
                    text = QStringLiteral("%1: %2").arg(f.number).arg(text);
                cells[size_t(f.column)] << text;
            }
            for (const QStringList &c : cells)
                line << c.join(QStringLiteral("<br/>"));
            rows.push_back(line);
        }
        return table(heads, rows);
    };
    s += QStringLiteral("<h3>Kanäle und Gruppenadressen</h3>") + gridTable(ConfigGrid::AutoRow, ConfigGrid::kRows, ConfigGrid::kColumns);
    return s;
}

} // namespace terrava
