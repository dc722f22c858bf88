#include "quvctl/ShownConfiguration.h"

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"

#include <QStringList>

namespace quvctl {

using terrava::ConfigField;
using terrava::ConfigImage;
using terrava::WindowValues;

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
    using terrava::NetworkRow;
    const auto line = [&v](NetworkRow r, const QString &after = QString()) {
        const ConfigField &f = terrava::configField(r);
        return row(f.caption, {f.shown(v) + after});
    };
    QString s;
    s += line(NetworkRow::DeviceName);
    s += line(NetworkRow::Release, QLatin1Char(' ') + terrava::configField(NetworkRow::Release).unit);
    s += line(NetworkRow::Dhcp);
    for (const NetworkRow r : {NetworkRow::IpAddress, NetworkRow::Subnet, NetworkRow::Gateway})
        s += line(r, hidden);
    s += line(NetworkRow::KnxAddr);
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

} // namespace quvctl
