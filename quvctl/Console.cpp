#include "quvctl/Console.h"

#ifdef Q_OS_WIN
#include <atomic>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quvctl {

bool isTerminal(FILE *stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

#ifdef Q_OS_WIN

bool terminalEscapes(FILE *stream)
{
    const auto handle = HANDLE(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        return true;
    // A console before Windows 10 refuses the mode.
    return SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

namespace {

// The console's own output code page, 0 while none is to be given back. Read by the
// console's control handler, which runs on a thread of its own.
std::atomic<UINT> g_savedOutputCodePage{0};

void restoreOutputCodePage()
{
    const UINT saved = g_savedOutputCodePage.exchange(0);
    if (saved != 0)
        SetConsoleOutputCP(saved);
}

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system shutting
// down: each ends the program without its destructors. The page is given back first;
// FALSE lets the system go on and end the program as it would have.
BOOL WINAPI restoreOnControl(DWORD)
{
    restoreOutputCodePage();
    return FALSE;
}

} // namespace

Utf8ConsoleOutput::Utf8ConsoleOutput()
{
    // 0: no console (output redirected from a program started without one).
    const UINT own = GetConsoleOutputCP();
    if (own == 0 || own == CP_UTF8)
        return;
    g_savedOutputCodePage = own;
    SetConsoleCtrlHandler(restoreOnControl, TRUE);
    SetConsoleOutputCP(CP_UTF8);
}

Utf8ConsoleOutput::~Utf8ConsoleOutput()
{
    SetConsoleCtrlHandler(restoreOnControl, FALSE);
    restoreOutputCodePage();
}

#else

bool terminalEscapes(FILE *stream)
{
    return isTerminal(stream);
}

Utf8ConsoleOutput::Utf8ConsoleOutput() = default;
Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

#endif

} // namespace quvctl
