#pragma once

#include <QTextStream>
#include <cstdio>

namespace quvctl {

// Where a command writes: results to out, notes, errors and the progress bar to err.
struct Console {
    QTextStream &out;
    QTextStream &err;
    // Draw the progress bar of a firmware transfer on err (a terminal only).
    bool progress = false;
};

// Whether the stream is a terminal.
bool isTerminal(FILE *stream);

} // namespace quvctl
