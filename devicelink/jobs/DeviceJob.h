#pragma once

#include "devicelink/jobs/DeviceAddress.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QHostAddress>
#include <QList>
#include <functional>
#include <memory>

namespace devicelink {

class DeviceLink;
struct Reply;

// One exchange with one device, as a transfer object: made with what it carries,
// start() on the device's own link (its own reply gate on the shared endpoint, see
// JobBatch), progress by signal, and one result at the end, reported by finished().
//
// The device's wait is its gate: only the datagrams of this device restart it. When
// the gate closes while the job runs, the job fails with "KEYWORD: keine Antwort
// innerhalb N ms", KEYWORD being the reply it waits for at that moment. A send that the
// system refuses, while starting or while answering a reply, fails it with the
// system's text.
//
// A reply counts only when the job awaits it: each job knows its phase and hands its
// exchange a check that lets through only the reply the phase awaits, and only when it
// came in after the request it answers (see devicelink::Reply::beforeLastSend). Any other
// reply of the device ends the job as a failure, "Antwort außer der Reihe von ADDRESS: "
// and what came. Once the exchange is complete the job does not end at once: it listens
// on until its gate closes (settle()), since within that interval a reply would still be
// taken, and one coming then (a second reply, one more acknowledgement) is out of order too.
// A batch may end it sooner (endListening(), see JobBatch).
class DeviceJob : public QObject {
    Q_OBJECT
public:
    struct Result {
        // How a job ended. Each program says in its own terms what a kind means for it
        // (quvctl: its exit codes); the text says it for the person.
        enum class Kind {
            Done,
            FellSilent,  // its gate closed while it awaited a reply
            SendRefused, // the system refused a datagram (or the port)
            OutOfOrder,  // a reply came that it did not await (see refuse())
            CheckFailed, // a reply came and failed the exchange's check (read back different,
                         // incomplete, the device starting anew too often, ...)
            Unconfirmed, // a change that needs a confirmation was not confirmed: nothing was sent
            Cancelled,   // cancel() ended it
        };
        Kind kind = Kind::FellSilent;
        QString text;
        qint64 elapsedMs = 0;
        bool ok() const { return kind == Kind::Done; }
    };

    explicit DeviceJob(const DeviceAddress &device, QObject *parent = nullptr);
    ~DeviceJob() override;

    const DeviceAddress &device() const { return m_device; }

    // Starts the exchange on the link, which stays the job's until it has finished. The
    // job may finish within start().
    void start(devicelink::DeviceLink &link);
    bool isFinished() const { return m_finished; }
    const Result &result() const { return m_result; }
    // Whether the job must listen out its gate even when no other job runs beside it (a
    // firmware update: one more acknowledgement after the start command shows that the
    // start went out early). Others need it only where another job could take a reply of
    // theirs; see JobBatch.
    virtual bool mustListenOut() const { return false; }
    // Ends a job that listens out its gate now, with its success.
    void endListening();
    // Ends the job now (a window closing, Ctrl+C): nothing more is sent, and a reply still
    // coming is not taken. A job whose exchange is complete (listening out its gate) ends
    // with its success, since its device has all of it; any other ends as Cancelled, also
    // one never started. Nothing happens to a job that has finished.
    void cancel();
    // Destroys what the exchange ran on (before its link goes); called once finished.
    void release();
    // The addresses that datagrams came from, during the job, without being its device's:
    // a failure for silence names them ("Antworten kamen von 192.168.1.77"), as a device
    // that answers from another address than the one asked looks silent.
    using OtherSenders = std::function<QList<QHostAddress>()>;
    void setOtherSenders(OtherSenders otherSenders) { m_otherSenders = std::move(otherSenders); }
    // What a failure for silence or for a refused send adds at the end ("; " and the
    // note): for a unit in another network, why and how to mend it. Other failures keep
    // their text.
    void setSilenceNote(const QString &note) { m_silenceNote = note; }

Q_SIGNALS:
    // The result is there; comes once.
    void finished();
    // The exchange is complete and the job only listens out its gate (see settle()): its
    // device needs no more of the network's time. Comes at most once, before finished().
    void listening();

protected:
    // Makes the exchange on the link and sends its first request.
    virtual void begin(devicelink::DeviceLink &link) = 0;
    // The gate closed while the job runs; fails with the awaited reply's text by default.
    virtual void fellSilent();
    // The text of a failure for the reason given (the reason itself by default).
    virtual QString failureText(const QString &reason) const { return reason; }

    // The reply the job waits for now, and a detail for its text ("für Block 2 von 3").
    void await(QByteArrayView keyword, const QString &detail = QString());
    QString silenceText() const;
    int intervalMs() const;
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    devicelink::DeviceLink &link() { return *m_link; }

    void succeed(const QString &text);
    void fail(const QString &text, Result::Kind kind);
    // Fails the job for a reply it did not await ("Antwort außer der Reihe von" its sender,
    // ": " and what), and returns false, for a reply check to return.
    bool refuse(const devicelink::Reply &reply, const QString &what);
    // Fails the job for a reply that cannot be its device's; counts as out of order.
    void failOutOfOrder(const QString &text);
    // The exchange is complete: the job succeeds with the text when the gate closes, unless
    // a reply comes first, which settled() then tells to refuse.
    void settle(const QString &text);
    bool settled() const { return m_settled; }
    // The reply's kind in words ("Upload-Bestätigung"), for a refusal's text.
    static QString replyName(const devicelink::Reply &reply);

    // What the exchange runs on, destroyed by release().
    std::unique_ptr<QObject> m_exchange;

private:
    void end(Result::Kind kind, const QString &text);

    DeviceAddress m_device;
    devicelink::DeviceLink *m_link = nullptr;
    QElapsedTimer m_clock;
    QByteArrayView m_awaited;
    QString m_awaitedDetail;
    Result m_result;
    bool m_finished = false;
    OtherSenders m_otherSenders;
    QString m_silenceNote;
    bool m_settled = false;
    bool m_started = false;
    QString m_settledText;
};

} // namespace devicelink
