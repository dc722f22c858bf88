#pragma once

#include "quvctl/commands/CommandTable.h"
#include "terrava/core/ConfigImage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <functional>
#include <vector>

namespace quvctltest {

// What one command line gave.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Runs quvctl in-process. The interfaces a search may go out through come from the test,
// never from the machine. With progress, err is a terminal, one that takes escape codes
// unless told otherwise.
Result runCli(const QStringList &args, bool progress = false,
              const quvctl::InterfaceSource &interfaces = {}, bool escapes = true);

// A device stand-in on a loopback address that answers from within the command's own
// event loop: the script sees each datagram and may reply to its sender.
class ScriptedDevice {
public:
    using Script = std::function<void(const QByteArray &datagram, ScriptedDevice &device)>;

    explicit ScriptedDevice(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);

    quint16 port() const { return m_socket.localPort(); }
    QHostAddress address() const { return m_socket.localAddress(); }

    Script script;
    // For replies given later (timers): ends them with the device.
    QObject context;
    // Every datagram that reached the device, in order.
    std::vector<QByteArray> received;

    // To the sender of the last datagram.
    void reply(const QByteArray &data);
    QHostAddress lastSender() const { return m_sender; }
    quint16 lastSenderPort() const { return m_senderPort; }

private:
    void read();

    QUdpSocket m_socket;
    QHostAddress m_sender;
    quint16 m_senderPort = 0;
};

// The hidden test options for a tool endpoint on a free port talking to that device.
QStringList linkArgs(const ScriptedDevice &device, int timeoutMs);

// A configuration reply as a device sends it: the keyword, then the image at offset 16.
QByteArray downloadReply(const terrava::ConfigImage &image);

// The image the window writes at start-up, with a few fields changed so that a misplaced
// byte cannot go unnoticed.
terrava::ConfigImage sampleImage();

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace quvctltest
