#pragma once

#include "common/Error.h"

namespace quvctl {

// The exit codes of quvctl.
enum ExitCode : int {
    ExitOk = 0,
    ExitDevice = 1,  // a device did not answer in time, a transfer or a check failed, none found
    ExitDiffer = 1,  // diff: the two configurations differ
    ExitUsage = 2,   // wrong command, option, address or direct command; nothing was sent
    ExitFile = 3,    // a file cannot be read or written, is too short, or its contents are refused
    ExitNetwork = 4, // the port is taken, or the system refused a datagram
};

// An error that ends a command with its exit code and its text.
class Failure : public quv::Error {
public:
    Failure(ExitCode code, QString text) : quv::Error(std::move(text)), m_code(code) {}
    ExitCode code() const noexcept { return m_code; }

private:
    ExitCode m_code;
};

} // namespace quvctl
