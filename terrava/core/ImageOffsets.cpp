#include "terrava/core/ImageOffsets.h"

#include "terrava/core/ConfigFields.h"

#include <QHostAddress>
#include <QStringList>
#include <QtEndian>

namespace terrava {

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

} // namespace terrava
