#include "quvctl/JobResults.h"

#include "common/Error.h"

#include <QStringList>

namespace quvctl {

ExitCode exitCode(DeviceJob::Result::Kind kind)
{
    using Kind = DeviceJob::Result::Kind;
    switch (kind) {
    case Kind::Done:
        return ExitOk;
    case Kind::SendRefused:
        return ExitNetwork;
    case Kind::Unconfirmed:
        return ExitUsage;
    case Kind::FellSilent:
    case Kind::OutOfOrder:
    case Kind::CheckFailed:
    case Kind::Cancelled:
        break;
    }
    return ExitDevice;
}

Failure jobFailure(const DeviceJob::Result &result, const QString &prefix)
{
    return Failure(exitCode(result.kind), prefix + result.text);
}

void openBatch(JobBatch &batch)
{
    try {
        batch.open();
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

QString parallelAdvice(const std::vector<DeviceJob *> &jobs, int parallel)
{
    if (parallel <= 1)
        return QString();
    QStringList units;
    for (const DeviceJob *job : jobs)
        if (job->isFinished() && job->result().kind == DeviceJob::Result::Kind::OutOfOrder)
            units << job->device().address.toString();
    if (units.isEmpty())
        return QString();
    return QStringLiteral("Antworten außer der Reihe bei %1: mehrere Geräte zugleich können einander stören; "
                          "diese Geräte mit --parallel 1 erneut bearbeiten\n")
        .arg(units.join(QStringLiteral(", ")));
}

QString outOfOrderHelp()
{
    return QStringLiteral(
        "Eine Antwort zählt nur, wenn der Ablauf sie gerade erwartet: als Antwort auf das Datagramm,\n"
        "das zuletzt an das Gerät ging, und nur, wenn sie nach dessen Senden ankam. Jede andere\n"
        "(eine zweite Antwort, eine Bestätigung vor dem Paket oder für keinen ausstehenden Block,\n"
        "die Antwort eines anderen Geräts von dieser Adresse) lässt das Gerät scheitern:\n"
        "\"Antwort außer der Reihe von ADRESSE: …\". Mit --parallel N hört jedes Gerät nach\n"
        "seinem letzten Schritt noch die Wartezeit lang weiter (ein Firmware-Update auch einzeln);\n"
        "die letzte Zeile nennt Geräte, die an solchen Antworten scheiterten, für einen Lauf mit\n"
        "--parallel 1.\n");
}

} // namespace quvctl
