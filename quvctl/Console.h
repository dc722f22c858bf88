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
    // The terminal of err carries out escape codes (cursor up, wipe to the end): many
    // transfers at once share a board of lines. Without them one bar is drawn over
    // itself with carriage returns, which every console understands.
    bool escapes = false;
};

// Whether the stream is a terminal.
bool isTerminal(FILE *stream);

// Whether the terminal of the stream carries out escape codes, switched on where the
// system leaves them off: a Windows console shows them raw unless its screen has
// virtual-terminal processing on, which is turned on here and stays on (the console's
// own programs keep it on too). False for a stream that is no console (a pipe, a file),
// and for a console too old to have the mode. Elsewhere the same as isTerminal().
bool terminalEscapes(FILE *stream);

// For as long as it lives, a Windows console shows output as UTF-8, the encoding of
// every text written; its own code page is given back at the end, and also when the
// console ends the program (Ctrl+C, Ctrl+Break, the window closed), so that the console
// is left as it was found. Elsewhere it does nothing.
class Utf8ConsoleOutput {
public:
    Utf8ConsoleOutput();
    ~Utf8ConsoleOutput();
    Utf8ConsoleOutput(const Utf8ConsoleOutput &) = delete;
    Utf8ConsoleOutput &operator=(const Utf8ConsoleOutput &) = delete;
};

} // namespace quvctl
