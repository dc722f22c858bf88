#pragma once

#include "devicelink/jobs/DeviceJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/Failure.h"

#include <QString>
#include <vector>

namespace quvctl {

using devicelink::DeviceJob;
using devicelink::JobBatch;
using devicelink::kMaxParallel;
using devicelink::withoutRepeats;

// A job's result as quvctl's exit code: ExitDevice for a unit that fell silent, answered
// out of order or failed a check, ExitNetwork for a send the system refused, ExitUsage for
// a change not confirmed on the command line.
ExitCode exitCode(DeviceJob::Result::Kind kind);
// The job's failure as the command's, with its exit code.
Failure jobFailure(const DeviceJob::Result &result, const QString &prefix = QString());

// Binds the batch's port; a network Failure when it is taken.
void openBatch(JobBatch &batch);

// For a run of more than one unit at a time: the closing line that names the units that
// failed on a reply out of order (which may have been another unit's, answering from
// their address) and suggests running them one at a time, with its line end. Empty
// otherwise.
QString parallelAdvice(const std::vector<DeviceJob *> &jobs, int parallel);

// The help paragraph on replies out of order, for the commands that run jobs in batches.
QString outOfOrderHelp();

} // namespace quvctl
