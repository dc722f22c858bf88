#include "quvctl/EtsFile.h"

#include "quvctl/CommandContext.h"
#include "quvctl/Files.h"

namespace quvctl {

terrava::EtsExport readEtsFile(const QString &fileName, Console &console)
{
    const QByteArray bytes = readWholeFile(fileName);
    terrava::EtsExport ets;
    try {
        ets = terrava::readEtsExport(bytes);
    } catch (const quv::Error &e) {
        throw Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, e.text()));
    }
    for (const terrava::EtsRowFault &f : ets.faults)
        note(console, QStringLiteral("%1 Zeile %2: %3; übergangen").arg(fileName).arg(f.line).arg(f.text));
    return ets;
}

} // namespace quvctl
