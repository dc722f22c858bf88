#include "terrava/core/EtsWrite.h"

#include "terrava/core/EtsAssignment.h"
#include "terrava/core/ImageCodec.h"

#include <QXmlStreamWriter>
#include <map>

namespace terrava {

namespace {

// One exported address: the fields that hold it, in slot order.
using Exported = std::map<int, QList<int>>; // the group address -> slots

Exported exported(const ConfigImage &image)
{
    Exported result;
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        if (const GroupAddress value = image.groupAddress(slot) & 0x7fff; value != 0)
            result[value].append(slot);
    return result;
}

QString mainName(const QString &name, int main)
{
    const QString n = name.simplified();
    return n.isEmpty() ? QStringLiteral("Hauptgruppe %1").arg(main) : n;
}

QString middleName(const QString &name, int main, int middle)
{
    const QString n = name.simplified();
    return QStringLiteral("%1 %2/%3").arg(n.isEmpty() ? QStringLiteral("Mittelgruppe") : n).arg(main).arg(middle);
}

QString description(const QList<int> &slots)
{
    QStringList names;
    for (int slot : slots)
        names.append(groupFieldName(slot));
    return names.join(QLatin1Char(' '));
}

QString usualType(int slot)
{
    return etsFieldType(groupKindOfSlot(slot)).usual().text();
}

QString quoted(const QString &cell)
{
    QString c = cell;
    return QLatin1Char('"') + c.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

QByteArray etsExportXml(const ConfigImage &image, const QString &name)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("GroupAddress-Export"));
    xml.writeDefaultNamespace(QStringLiteral("http://knx.org/xml/ga-export/01"));
    int openMain = -1;
    int openMiddle = -1;
    for (const auto &[value, slots] : exported(image)) {
        const EtsAddress a = etsAddress(GroupAddress(value));
        if (a.main != openMain) {
            if (openMiddle >= 0)
                xml.writeEndElement();
            if (openMain >= 0)
                xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("GroupRange"));
            xml.writeAttribute(QStringLiteral("Name"), mainName(name, a.main));
            xml.writeAttribute(QStringLiteral("RangeStart"), QString::number(a.main << 11));
            xml.writeAttribute(QStringLiteral("RangeEnd"), QString::number(a.main << 11 | 0x7ff));
            openMain = a.main;
            openMiddle = -1;
        }
        if (a.middle != openMiddle) {
            if (openMiddle >= 0)
                xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("GroupRange"));
            xml.writeAttribute(QStringLiteral("Name"), middleName(name, a.main, a.middle));
            xml.writeAttribute(QStringLiteral("RangeStart"), QString::number(a.main << 11 | a.middle << 8));
            xml.writeAttribute(QStringLiteral("RangeEnd"), QString::number(a.main << 11 | a.middle << 8 | 0xff));
            openMiddle = a.middle;
        }
        xml.writeEmptyElement(QStringLiteral("GroupAddress"));
        xml.writeAttribute(QStringLiteral("Name"), etsName(name, slots.front()));
        xml.writeAttribute(QStringLiteral("Address"), a.text());
        xml.writeAttribute(QStringLiteral("Central"), QStringLiteral("false"));
        xml.writeAttribute(QStringLiteral("Unfiltered"), QStringLiteral("false"));
        xml.writeAttribute(QStringLiteral("Description"), description(slots));
        xml.writeAttribute(QStringLiteral("DPTs"), usualType(slots.front()));
    }
    xml.writeEndDocument();
    return bytes;
}

QByteArray etsExportCsv(const ConfigImage &image, const QString &name)
{
    QStringList lines;
    auto row = [&lines](const QStringList &cells) {
        QStringList q;
        for (const QString &c : cells)
            q.append(quoted(c));
        lines.append(q.join(QLatin1Char(',')));
    };
    row({QStringLiteral("Group name"), QStringLiteral("Address"), QStringLiteral("Central"), QStringLiteral("Unfiltered"),
         QStringLiteral("Description"), QStringLiteral("DatapointType"), QStringLiteral("Security")});
    int openMain = -1;
    int openMiddle = -1;
    for (const auto &[value, slots] : exported(image)) {
        const EtsAddress a = etsAddress(GroupAddress(value));
        if (a.main != openMain) {
            row({mainName(name, a.main), QStringLiteral("%1/-/-").arg(a.main), {}, {}, {}, {}, QStringLiteral("Auto")});
            openMain = a.main;
            openMiddle = -1;
        }
        if (a.middle != openMiddle) {
            row({middleName(name, a.main, a.middle), QStringLiteral("%1/%2/-").arg(a.main).arg(a.middle), {}, {}, {}, {},
                 QStringLiteral("Auto")});
            openMiddle = a.middle;
        }
        row({etsName(name, slots.front()), a.text(), {}, {}, description(slots), usualType(slots.front()),
             QStringLiteral("Auto")});
    }
    return QByteArray("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace terrava
