#include "terrava/core/ConfigDiff.h"

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"

#include <QSet>

namespace terrava {

namespace {

std::vector<const ConfigField *> differingValues(const WindowValues &va, const WindowValues &vb)
{
    std::vector<const ConfigField *> fields;
    for (const ConfigField &f : terrava::configFields())
        if (f.shown(va) != f.shown(vb))
            fields.push_back(&f);
    return fields;
}

} // namespace

std::vector<const ConfigField *> differingFields(const ConfigImage &a, const ConfigImage &b)
{
    return differingValues(terrava::decodeImage(a), terrava::decodeImage(b));
}

QStringList configurationDifferences(const ConfigImage &a, const ConfigImage &b)
{
    const WindowValues va = terrava::decodeImage(a);
    const WindowValues vb = terrava::decodeImage(b);
    QStringList lines;
    QSet<int> shownBytes;
    for (const ConfigField *field : differingValues(va, vb)) {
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
