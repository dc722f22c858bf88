#pragma once

#include <QIODevice>
#include <QTextStream>
#include <cstdio>
#include <memory>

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

// A device that writes the UTF-8 text it is given to the Windows console of the stream as
// UTF-16 (WriteConsoleW), so that every character shows as it is, whatever the console's
// code page and whatever the C runtime makes of bytes written to a console. A character
// cut between two writes is put together again. Null for a stream that is no console,
// and on every other system: there the stream takes the bytes as they are.
std::unique_ptr<QIODevice> consoleDevice(FILE *stream);

// For as long as it lives, a Windows console takes bytes written to it as UTF-8 (for what
// writes bytes, such as Qt's own warnings); escapeCodes() switches its handling of escape
// codes on. What it changed is given back at the end, and also when the console ends the
// program (Ctrl+C, Ctrl+Break, the window closed), so that the console is left as it was
// found. Elsewhere it changes nothing. One at a time.
class ConsoleSetup {
public:
    ConsoleSetup();
    ~ConsoleSetup();
    ConsoleSetup(const ConsoleSetup &) = delete;
    ConsoleSetup &operator=(const ConsoleSetup &) = delete;

    // Whether the terminal of the stream carries out escape codes. A Windows console
    // shows them raw unless its screen has virtual-terminal processing on, which is turned
    // on here; false for a stream that is no console (a pipe, a file) and for a console
    // too old to have the mode. Elsewhere the same as isTerminal().
    bool escapeCodes(FILE *stream);
};

} // namespace quvctl
