#include "tests/quvctl/CliSupport.h"

#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ImageCodec.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTextStream>
#include <gtest/gtest.h>

namespace quvctltest {

Result runCli(const QStringList &args, bool progress, const quvctl::InterfaceSource &interfaces, bool escapes)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    quvctl::Console console{out, err, progress, progress && escapes};
    const quvctl::InterfaceSource source = interfaces ? interfaces : [] {
        ADD_FAILURE() << "the machine's interfaces were asked for";
        return std::vector<devicelink::NetworkInterface>{};
    };
    r.code = quvctl::run(args, console, source);
    out.flush();
    err.flush();
    return r;
}

QStringList linkArgs(const ScriptedDevice &device, int timeoutMs)
{
    return {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--device-port"),
            QString::number(device.port()), QStringLiteral("--timeout"), QString::number(timeoutMs)};
}

QByteArray downloadReply(const terrava::ConfigImage &image)
{
    return QByteArray("QUV_DOWNLOAD_ACK") + image.toByteArray();
}

terrava::ConfigImage sampleImage()
{
    terrava::WindowValues v = terrava::startupWindowValues();
    // The arrays count from 0: level[1] is exported as Ch2Lev, autoMode[2] as Ch3Auto and
    // groups[3] as Ch1Sw4.
    v.ipAddress = QStringLiteral("127.000.000.001");
    v.deviceName = QStringLiteral("Saal Nord");
    v.level[1] = QStringLiteral("77");
    v.autoMode[2] = true;
    v.groups[3] = QStringLiteral("01.2.003");
    return terrava::encodeImage(terrava::throughFields(v));
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace quvctltest
