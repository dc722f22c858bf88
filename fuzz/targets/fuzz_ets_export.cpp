// Any bytes as an ETS group-address export (a file a planner hands over), through the
// reader and the rules that fill the group-address fields from it, as quvctl ets import,
// quvctl check and the configuration window use them: the reader raises nothing but its
// refusal of the whole file; every entry's address is its text read as a three-level
// address in range; lines grow with the file and stay within it; the entries written
// again as a CSV 1/1 read back the same; the fields filled take only addresses the unit
// can hold, of fitting types, and ets export writes them back under their own names.
#include "fuzz/support/FuzzApp.h"

#include "common/Error.h"
#include "terrava/core/EtsAssignment.h"
#include "terrava/core/EtsExport.h"
#include "terrava/core/EtsWrite.h"

using namespace quvfuzz;
using namespace terrava;

namespace {

QString quoted(QString cell)
{
    return QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The entries as a CSV 1/1 with its header, apart from the product's writer.
QByteArray asCsv(const EtsExport &ets)
{
    QString text = QStringLiteral("\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\","
                                  "\"Security\"\r\n");
    for (const EtsEntry &e : ets.entries)
        text += QStringList{quoted(e.name()), quoted(e.addressText()), quoted({}), quoted({}), quoted(e.description()),
                            quoted(e.typeText()), quoted(QStringLiteral("Auto"))}
                    .join(QLatin1Char(','))
                + QStringLiteral("\r\n");
    return text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    EtsExport ets;
    try {
        ets = readEtsExport(bytes);
    } catch (const quv::Error &) {
        return 0;
    }
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 1;
    int last = 0;
    for (const EtsEntry &e : ets.entries) {
        FUZZ_CHECK(e.line >= 1 && e.line <= lines && e.line >= last, "entry line %d (of %d, after %d)", e.line, lines, last);
        last = e.line;
        const std::optional<EtsAddress> a = parseEtsAddress(e.addressTextView());
        FUZZ_CHECK(a.has_value() == e.address.has_value() && (!a || *a == *e.address), "address '%s' read differently",
                   qPrintable(e.addressText()));
        if (e.address)
            FUZZ_CHECK(e.address->main <= 31 && e.address->middle <= 7 && e.address->sub <= 255, "address %s out of range",
                       qPrintable(e.address->text()));
        FUZZ_CHECK(!e.addressTextView().isEmpty() && !e.addressTextView().endsWith(QLatin1String("/-")), "range row '%s' taken as address",
                   qPrintable(e.addressText()));
    }
    for (const EtsRowFault &f : ets.faults)
        FUZZ_CHECK(f.line >= 1 && f.line <= lines && !f.text.isEmpty(), "fault line %d (of %d)", f.line, lines);

    const EtsExport again = readEtsExport(asCsv(ets));
    FUZZ_CHECK(again.entries.size() == ets.entries.size() && again.faults.isEmpty(), "%d entries written, %d read back, %d faults",
               int(ets.entries.size()), int(again.entries.size()), int(again.faults.size()));
    for (qsizetype i = 0; i < ets.entries.size(); ++i) {
        const EtsEntry &a = ets.entries[i], &b = again.entries[i];
        FUZZ_CHECK(a.nameView() == b.nameView() && a.addressTextView() == b.addressTextView() && a.description() == b.description()
                       && a.typeText() == b.typeText(),
                   "entry %d changed on writing: '%s' '%s'", int(i), qPrintable(a.name()), qPrintable(b.name()));
    }

    const EtsAssignment assignment = assignEtsAddresses(ConfigImage(), ets, QStringLiteral("Saal"));
    FUZZ_CHECK(!assignment.refused() || !assignment.refusals.front().isEmpty(), "empty refusal");
    int previous = -1;
    for (const EtsAssigned &a : assignment.assigned) {
        FUZZ_CHECK(a.slot > previous && a.slot < ConfigImage::kGroupSlots, "slot %d after %d", a.slot, previous);
        previous = a.slot;
        FUZZ_CHECK(a.address.main <= 15 && a.address.value() != 0, "address %s given to slot %d", qPrintable(a.address.text()),
                   a.slot);
        FUZZ_CHECK(etsTypeFits(groupKindOfSlot(a.slot), *a.entry), "type %s given to slot %d", qPrintable(a.entry->typeText()),
                   a.slot);
    }
    if (assignment.refused())
        return 0;
    const ConfigImage image = assignment.applied(ConfigImage());
    const EtsExport written = readEtsExport(etsExportXml(image, QStringLiteral("Saal")));
    const EtsAssignment back = assignEtsAddresses(ConfigImage(), written, QStringLiteral("Saal"));
    const ConfigImage backImage = back.applied(ConfigImage());
    int differs = -1;
    for (int slot = 0; slot < ConfigImage::kGroupSlots && differs < 0; ++slot)
        if (backImage.groupAddress(slot) != image.groupAddress(slot))
            differs = slot;
    FUZZ_CHECK(!back.refused() && back.warnings.isEmpty() && differs < 0,
               "ets export of the filled fields does not come back into them: %s%s slot %d %04x, back %04x",
               qPrintable(back.refusals.value(0)), qPrintable(back.warnings.value(0)), differs,
               differs < 0 ? 0 : image.groupAddress(differs), differs < 0 ? 0 : backImage.groupAddress(differs));
    return 0;
}
