#include "devicelink/SilenceTexts.h"

#include "devicelink/Keywords.h"

namespace devicelink {

namespace {

// What did not come, in words; the detail goes where it reads.
QString awaitedText(QByteArrayView awaited, const QString &detail)
{
    const QString narrowed = detail.isEmpty() ? QString() : QLatin1Char(' ') + detail;
    if (awaited == kQuvDownloadAck)
        return QStringLiteral("keine Antwort auf die Download-Anfrage") + narrowed;
    if (awaited == kQuvUploadReady)
        return QStringLiteral("keine Antwort auf die Upload-Anfrage") + narrowed;
    if (awaited == kQuvUploadAck)
        return QStringLiteral("keine Bestätigung der gesendeten Konfiguration") + narrowed;
    if (awaited == kUpdUploadReady)
        return QStringLiteral("keine Antwort auf die Update-Anfrage") + narrowed;
    if (awaited == kUpdUploadAck)
        return detail.isEmpty() ? QStringLiteral("keine Bestätigung des gesendeten Blocks")
                                : QStringLiteral("keine Bestätigung") + narrowed;
    return QStringLiteral("keine Antwort") + narrowed;
}

} // namespace

QString noAnswerText(QByteArrayView awaited, const QString &detail, int intervalMs)
{
    return QStringLiteral("%1 innerhalb %2 ms").arg(awaitedText(awaited, detail)).arg(intervalMs);
}

QString silentUnitMendText()
{
    return QStringLiteral("Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob eine "
                          "Firewall das Programm blockiert, dann erneut versuchen.");
}

QString silentUnitText(const QHostAddress &unit, QByteArrayView awaited, int intervalMs)
{
    QString what = noAnswerText(awaited, QString(), intervalMs);
    what[0] = what[0].toUpper();
    return QStringLiteral("Keine Antwort von %1.\n%2.\n%3").arg(unit.toString(), what, silentUnitMendText());
}

QString unitNotFoundMendText(const QHostAddress &address)
{
    return QStringLiteral("Auch auf die Suche hat unter %1 kein Gerät geantwortet. Abhilfe: die Adresse prüfen "
                          "(\"quvctl search\" listet die Geräte), Strom und Netzwerkkabel des Geräts prüfen, dann "
                          "erneut versuchen.")
        .arg(address.toString());
}

} // namespace devicelink
