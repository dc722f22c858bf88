#pragma once

#include "devicelink/jobs/DeviceJob.h"
#include "tests/support/ScriptedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <map>
#include <vector>

// The one runner of the device jobs' reply tables: a job on a link of its own against a
// stand-in unit on loopback that answers by a script, with the faults a row asks for.
namespace quvtest {

// What the unit does to the Nth reply of a keyword: sends it twice (at once, or the
// second 40 ms later), drops it, or sends another datagram in its place.
struct Faults {
    const char *keyword = nullptr; // the reply touched
    int occurrence = 0;            // which one of them, from 1
    enum What { None, Twice, TwiceLate, Drop, Instead } what = None;
    QByteArray instead = {};       // for Instead: what goes out in its place
};

// The job is cancelled when the unit receives the Nth datagram starting with this, before
// the unit answers it (the answer still goes out).
struct CancelOn {
    const char *datagram = nullptr;
    int occurrence = 1;
};

// One row of a job's table: what the unit does, and how the job must end.
struct JobScenario {
    const char *what;
    Faults faults = {};
    devicelink::DeviceJob::Result::Kind kind = devicelink::DeviceJob::Result::Kind::Done;
    const char *text = nullptr;          // the result's text; nullptr: not checked
    const char *neverReceived = nullptr; // a datagram the unit must not get
    QByteArray waiting = {};             // already sent by the unit when the job starts
    QByteArray readBack = {};            // the unit's download reply; empty: the sample's
    CancelOn cancel = {};
};

inline constexpr int kJobInterval = 300;
QHostAddress standInAddress();

// Answers each request of the configuration and update exchanges as a unit in order does,
// with the faults given; readBack is its download reply.
ScriptedDevice::Script unitScript(const Faults &faults, std::map<QByteArray, int> &counts,
                                  const QByteArray &readBack);

struct JobRun {
    devicelink::DeviceJob::Result result;
    std::vector<QByteArray> received;
    qsizetype receivedAfterCancel = 0; // datagrams the unit got after the job was cancelled
};

// Runs the job per the row until it has finished, and 60 ms more for what the unit was
// still sent; the job is released.
JobRun runScenario(devicelink::DeviceJob &job, const JobScenario &scenario, const QByteArray &sampleReadBack);

// The checks each table makes of a row: the kind, the text, the datagram never sent,
// nothing sent after a cancel, and that a job that succeeded listened out its gate.
void expectScenario(const JobScenario &scenario, const JobRun &run);

} // namespace quvtest
