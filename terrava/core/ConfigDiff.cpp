#include "terrava/core/ConfigDiff.h"

#include "terrava/core/ConfigFields.h"

#include <QSet>

namespace terrava {

namespace {

QString row(const QString &caption, const QStringList &cells)
{
    constexpr int kCaptionWidth = 18;
    constexpr int kColumnWidth = 11;
    QString line = caption.leftJustified(kCaptionWidth);
    for (const QString &cell : cells)
        line += cell.leftJustified(kColumnWidth - 1) + QLatin1Char(' ');
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line + QLatin1Char('\n');
}

} // namespace

QString showConfiguration(const ConfigImage &image)
{
    const WindowValues v = terrava::decodeImage(image);
    // The window hides the address fields while DHCP is ticked; they are still encoded.
    const QString hidden = v.dhcp ? QStringLiteral("  (ausgeblendet: DHCP)") : QString();
    auto field = [](const char *name) { return terrava::configField(QLatin1String(name)); };
    QString s;
    s += row(field("DeviceName")->caption, {field("DeviceName")->shown(v)});
    s += row(field("Release")->caption, {field("Release")->shown(v) + QLatin1Char(' ') + field("Release")->unit});
    s += row(field("DHCP")->caption, {field("DHCP")->shown(v)});
    for (const char *name : {"IP_Address", "Subnet", "Gateway"})
        s += row(field(name)->caption, {field(name)->shown(v) + hidden});
    s += row(field("KNXAddr")->caption, {field("KNXAddr")->shown(v)});
    s += QLatin1Char('\n');

    // The channel grid as the window lays it out: a line for each field of a cell
    // ("Schalten 1" to "Schalten 5"), a column for each channel and the master.
    using terrava::ConfigGrid;
    QStringList heads;
    for (int column = 0; column < ConfigGrid::kColumns; ++column)
        heads << ConfigGrid::columnCaption(column);
    s += row(QString(), heads);
    for (int r = 0; r < ConfigGrid::kRows; ++r) {
        for (int number = 1; number <= ConfigGrid::fieldsPerCell(r); ++number) {
            QStringList line;
            for (const ConfigField &f : terrava::configFields()) {
                if (f.area != ConfigField::Area::Grid || f.row != r || f.number != number)
                    continue;
                while (line.size() <= f.column)
                    line << QString();
                line[f.column] = f.shown(v);
            }
            s += row(ConfigGrid::cellCaption(r, number), line);
        }
    }
    return s;
}

ConfigImage windowImage(const ConfigImage &image)
{
    // Every text the decoder gives converts again, so this never fails.
    return terrava::encodeImage(terrava::throughFields(terrava::decodeImage(image)));
}

std::vector<const ConfigField *> differingFields(const ConfigImage &a, const ConfigImage &b)
{
    const WindowValues va = terrava::decodeImage(a);
    const WindowValues vb = terrava::decodeImage(b);
    std::vector<const ConfigField *> fields;
    for (const ConfigField &f : terrava::configFields())
        if (f.shown(va) != f.shown(vb))
            fields.push_back(&f);
    return fields;
}

QStringList configurationDifferences(const ConfigImage &a, const ConfigImage &b)
{
    const WindowValues va = terrava::decodeImage(a);
    const WindowValues vb = terrava::decodeImage(b);
    QStringList lines;
    QSet<int> shownBytes;
    for (const ConfigField *field : differingFields(a, b)) {
        const ConfigField &f = *field;
        QString line = QStringLiteral("%1: %2 → %3").arg(f.caption, f.shown(va), f.shown(vb));
        // The window hides the address fields while DHCP is ticked, as show says.
        if (f.kind == FieldKind::Ipv4 && f.control == ConfigField::Control::Masked && va.dhcp && vb.dhcp)
            line += QStringLiteral("  (ausgeblendet: DHCP)");
        lines << line;
        for (int i = f.offset; i < f.offset + f.size; ++i)
            shownBytes.insert(i);
    }
    QList<int> unshown;
    for (int offset : differingOffsets(a, b))
        if (!shownBytes.contains(offset))
            unshown << offset;
    if (!unshown.isEmpty())
        lines << QStringLiteral("Außerdem weichen Bytes ab, die kein Feld zeigt oder das Fenster nicht behält: %1")
                     .arg(describeOffsets(unshown));
    return lines;
}

} // namespace terrava
