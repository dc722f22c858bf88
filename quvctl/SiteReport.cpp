#include "quvctl/SiteReport.h"

#include "common/BuildInfo.h"
#include "common/print/PagedDocument.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/site/FolderError.h"
#include "quvctl/ConfigJson.h"
#include "quvctl/Failure.h"
#include "quvctl/Files.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/core/ConfigReport.h"
#include "terrava/core/EtsAssignment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>

namespace quvctl {

using site::ManifestEntry;
using site::BackupFolder;
using site::FolderError;
using site::savedAtText;

namespace {

// The manifest member a unit's hardware address is kept under, where the backup knew it.
const QString kHardwareAddressKey = QStringLiteral("hardwareAddress");

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString localTime(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

QString resultText(const SiteReport::Unit &unit)
{
    if (!unit.entry.ok)
        return QStringLiteral("gescheitert: %1").arg(unit.entry.error);
    if (!unit.image)
        return QStringLiteral("Datei unbrauchbar: %1").arg(unit.problem);
    // Kept from an earlier run that this one did not reach.
    if (!unit.entry.missed.isEmpty())
        return QStringLiteral("%1; die Sicherung vom %2 bleibt").arg(unit.entry.missed, savedAtText(unit.entry.time));
    return QStringLiteral("gesichert");
}

// The name a unit goes by: its configuration's device name, else the search answer's text.
QString unitName(const SiteReport::Unit &unit)
{
    if (unit.image)
        return terrava::decodeImage(*unit.image).deviceName;
    return unit.entry.text1;
}

} // namespace

SiteReport SiteReport::read(const QString &folder, const QString &title, const QDate &date)
{
    SiteReport report;
    report.folder = folder;
    report.title = title;
    report.date = date;
    const BackupFolder backup(folder);
    const std::vector<ManifestEntry> entries = backup.readManifest();
    for (const ManifestEntry &entry : entries) {
        Unit unit;
        unit.entry = entry;
        if (unit.entry.restorable()) {
            try {
                const QByteArray bytes = backup.readUnitFile(unit.entry);
                if (bytes.size() < terrava::ConfigImage::kSize)
                    throw FolderError(QStringLiteral("%1: keine Konfigurationsdatei").arg(unit.entry.file));
                unit.image = terrava::ConfigImage::fromBytes(bytes);
            } catch (const FolderError &f) {
                unit.problem = f.text();
            }
        }
        report.units.push_back(unit);
    }
    return report;
}

QString SiteReport::footer() const
{
    return QStringLiteral("%1 · %2 · quvctl %3")
        .arg(title, date.toString(QStringLiteral("dd.MM.yyyy")), QLatin1String(quv::kVersion));
}

QString SiteReport::overviewHtml(size_t first, size_t count) const
{
    QString s;
    if (first == 0) {
        const auto failed = std::count_if(units.begin(), units.end(), [](const Unit &u) { return !u.image; });
        s += QStringLiteral("<h1>%1</h1>").arg(escaped(title));
        const QString etsLine = ets ? QStringLiteral("<br/>Gruppenadressen aus dem ETS-Export %1 (%2 Adressen)")
                                          .arg(escaped(QDir::toNativeSeparators(etsFile)))
                                          .arg(ets->entries.size())
                                    : QString();
        s += QStringLiteral("<p>Sicherung: %1<br/>Erstellt am %2<br/>%3 Geräte, davon %4 ohne Konfiguration%5</p>")
                 .arg(escaped(QDir::toNativeSeparators(folder)), date.toString(QStringLiteral("dd.MM.yyyy")))
                 .arg(units.size())
                 .arg(failed)
                 .arg(etsLine);
    }
    s += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    // The name gets room first: the other columns hold short texts.
    s += QStringLiteral("<th align=\"left\" width=\"90\">Name</th>");
    for (const char *head : {"Adresse", "DHCP", "Firmware", "Gesichert", "Ergebnis", "Hardware-<br/>Adresse"})
        s += QStringLiteral("<th align=\"left\">%1</th>").arg(QString::fromUtf8(head));
    s += QStringLiteral("</tr></thead><tbody>");
    for (size_t i = first; i < std::min(units.size(), first + count); ++i) {
        const Unit &u = units[i];
        const QString dhcp = u.image ? terrava::yesNo(terrava::decodeImage(*u.image).dhcp) : QString();
        s += QStringLiteral("<tr><td>%1</td><td style=\"white-space: nowrap\">%2</td><td>%3</td><td>%4</td>"
                            "<td>%5</td><td>%6</td><td style=\"white-space: nowrap\">%7</td></tr>")
                 .arg(escaped(unitName(u)), u.entry.address.toString(), dhcp, escaped(u.entry.text2),
                      localTime(u.entry.time).replace(QLatin1Char(' '), QStringLiteral("<br/>")),
                      escaped(resultText(u)), escaped(u.entry.hardwareAddress));
    }
    return s + QStringLiteral("</tbody></table>");
}

QString SiteReport::unitHtml(const Unit &u, bool newPage) const
{
    QStringList seen{u.entry.address.toString(), escaped(u.entry.text1), escaped(u.entry.text2)};
    if (!u.entry.hardwareAddress.isEmpty())
        seen << escaped(u.entry.hardwareAddress);
    QString s = QStringLiteral("<p%1>%2</p>")
                    .arg(newPage ? QStringLiteral(" style=\"page-break-before: always\"") : QString(),
                         seen.join(QStringLiteral(" · ")));
    if (u.image) {
        terrava::ConfigPage page;
        if (ets)
            page.groupNote = [this](int slot, terrava::GroupAddress address) {
                // The window's tooltips and check's findings say the same of each address.
                const terrava::EtsFieldStatus status = terrava::etsFieldStatus(*ets, slot, address);
                return terrava::ConfigPage::Note{status.detail, status.marked()};
            };
        s += page.html(*u.image);
        s += QStringLiteral("<p>Gesichert am %1</p>").arg(localTime(u.entry.time));
    } else {
        s += QStringLiteral("<h2>%1</h2><p>%2</p>").arg(escaped(u.entry.text1), escaped(resultText(u)));
    }
    return s;
}

QString SiteReport::bodyHtml() const
{
    QString s = overviewHtml(0, units.size());
    for (const Unit &u : units)
        s += unitHtml(u, true);
    return s;
}

QByteArray SiteReport::html() const
{
    const QString style = QStringLiteral(
        "body { font-family: sans-serif; font-size: 10pt; }\n"
        "table { border-collapse: collapse; }\n"
        "@media print { @page { size: A4; margin: 20mm; } }\n");
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>%2</style></head><body>\n%3\n<hr/><p><small>%4</small></p></body></html>\n")
        .arg(escaped(title), style, bodyHtml(), escaped(footer()))
        .toUtf8();
}

QByteArray SiteReport::pdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("quvctl %1").arg(QLatin1String(quv::kVersion)));
    writer.setResolution(300);
    quv::setReportPage(writer);
    // The table of units, then a document per unit, each starting on a page of its own.
    std::vector<std::unique_ptr<QTextDocument>> documents;
    std::vector<QTextDocument *> pages;
    const auto add = [&](const QString &html) {
        documents.push_back(std::make_unique<QTextDocument>());
        QTextDocument &document = *documents.back();
        document.setUndoRedoEnabled(false);
        QFont font = document.defaultFont();
        font.setPointSize(9);
        document.setDefaultFont(font);
        document.setHtml(html);
        pages.push_back(&document);
    };
    // The table of units in parts of about a page each: Qt lays a long table out in a time
    // that grows faster than its rows.
    constexpr size_t kRowsPerPart = 20;
    for (size_t first = 0; first == 0 || first < units.size(); first += kRowsPerPart)
        add(overviewHtml(first, kRowsPerPart));
    for (const Unit &u : units)
        add(unitHtml(u, false));
    if (!quv::printPaged(pages, writer, footer()))
        throw Failure(ExitFile, QStringLiteral("das PDF lässt sich nicht erzeugen"));
    buffer.close();
    return bytes;
}

QString csvValue(const QString &raw)
{
    // A cell that starts like a formula is a formula to a spreadsheet program, and a unit's
    // name is whatever the unit says: such a cell gets an apostrophe first, which the
    // spreadsheet shows as text and does not keep in the value.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    const QString text = !raw.isEmpty() && formulaStarts.contains(raw.front()) ? QLatin1Char('\'') + raw : raw;
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                       || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QByteArray SiteReport::csv() const
{
    QStringList head{QStringLiteral("address"), QStringLiteral("text1"),  QStringLiteral("text2"),
                     QStringLiteral("result"),  QStringLiteral("error"),  QStringLiteral("time"),
                     kHardwareAddressKey};
    for (const terrava::ConfigField &f : terrava::configFields())
        head << f.name;
    QString text = head.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const Unit &u : units) {
        QStringList line{u.entry.address.toString(), u.entry.text1, u.entry.text2,
                         u.image ? QStringLiteral("ok") : QStringLiteral("failed"),
                         u.image ? QString() : (u.entry.ok ? u.problem : u.entry.error), localTime(u.entry.time),
                         u.entry.hardwareAddress};
        if (u.image) {
            for (const ExportedField &f : exportedFields(*u.image))
                line << (f.value.isBool() ? (f.value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                          : f.value.toString());
        } else {
            for (size_t i = 0; i < terrava::configFields().size(); ++i)
                line << QString();
        }
        for (QString &value : line)
            value = csvValue(value);
        text += line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace quvctl
