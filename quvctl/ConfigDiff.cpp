#include "quvctl/ConfigDiff.h"

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"

#include <QHostAddress>
#include <QSet>
#include <QtEndian>

namespace quvctl {

using terrava::ConfigField;
using terrava::ConfigImage;
using terrava::FieldKind;
using terrava::WindowValues;

QString imageFieldAt(int offset)
{
    // A channel's two check boxes share one byte.
    QStringList names;
    for (const ConfigField &f : terrava::configFields())
        if (offset >= f.offset && offset < f.offset + f.size)
            names << f.name;
    return names.join(QLatin1Char('/'));
}

QList<int> differingOffsets(const ConfigImage &a, const ConfigImage &b)
{
    QList<int> out;
    for (int i = 0; i < ConfigImage::kSize; ++i)
        if (a.byte(i) != b.byte(i))
            out.append(i);
    return out;
}

QString describeOffsets(const QList<int> &offsets)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < offsets.size()) {
        const QString field = imageFieldAt(offsets[i]);
        qsizetype j = i;
        while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1 && imageFieldAt(offsets[j + 1]) == field)
            ++j;
        const QString range = i == j ? QString::number(offsets[i])
                                     : QString::number(offsets[i]) + QLatin1Char('-') + QString::number(offsets[j]);
        if (field.isEmpty()) {
            // The bytes of no field: the window writes the system's fixed address there.
            const QHostAddress fixed(qFromBigEndian<quint32>(ConfigImage::kMulticast.data()));
            parts << QStringLiteral("Offset %1 (kein Feld; das Fenster schreibt dort immer %2)").arg(range, fixed.toString());
        } else {
            parts << QStringLiteral("%1 (Offset %2)").arg(field, range);
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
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

} // namespace quvctl
