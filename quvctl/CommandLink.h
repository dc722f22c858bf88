#pragma once

#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"

#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

class QEventLoop;

namespace quvctl {

// Where the endpoint listens and sends; the programs' defaults unless a test says otherwise.
struct LinkOptions {
    devicelink::LinkSettings settings;
    int intervalMs = devicelink::kReplyGateMs; // the reply gate's inactivity interval
};

// "KEYWORD [detail]: keine Antwort innerhalb N ms".
QString noAnswerText(QByteArrayView keyword, const QString &detail, int intervalMs);

// The device link of one command: the exchanges of the core run on it as in the windows,
// with the command's device in place of the selected line, and the command waits until
// its exchange is done or the gate closes.
class CommandLink {
public:
    explicit CommandLink(const LinkOptions &options);

    devicelink::DeviceLink &link() { return m_link; }
    int intervalMs() const { return m_link.gate().interval(); }

    // Binds the port; a network Failure when it is taken.
    void open();
    // The device every reply is taken from and answered to.
    void setDevice(const QHostAddress &device) { m_device = device; }

    // Runs a step that sends; a send the system refuses is a network Failure.
    void sending(const std::function<void()> &step);

    // Runs the event loop until done() is true after a datagram, or until the gate closes;
    // true when done. A send that fails while a reply is answered ends the wait with a
    // network Failure (a window would drop it silently and show the timeout later).
    bool waitUntil(const std::function<bool()> &done);

    // "KEYWORD [detail]: keine Antwort innerhalb N ms".
    QString noAnswer(QByteArrayView keyword, const QString &detail = QString()) const;

private:
    void quit();

    devicelink::DeviceLink m_link;
    QHostAddress m_device;
    std::optional<QString> m_replyError;
    QEventLoop *m_loop = nullptr;
    const std::function<bool()> *m_done = nullptr;
};

} // namespace quvctl
