#include "quvctl/Console.h"

#ifdef Q_OS_WIN
#include <QStringDecoder>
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

namespace {

class WindowsConsoleDevice : public QIODevice {
public:
    explicit WindowsConsoleDevice(HANDLE console) : m_console(console) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const QString text = m_decoder.decode(QByteArrayView(data, length));
        const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(m_console, units, DWORD(qMin<qsizetype>(left, 8192)), &written, nullptr) || written == 0)
                return -1;
            units += written;
            left -= qsizetype(written);
        }
        return length;
    }

private:
    HANDLE m_console;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

// What is to be given back, read by the console's control handler on a thread of its own:
// the console's own output code page (0: nothing to give back), the screen whose mode was
// changed and its mode before.
std::atomic<UINT> g_savedOutputCodePage{0};
std::atomic<HANDLE> g_changedScreen{nullptr};
std::atomic<DWORD> g_savedScreenMode{0};

void restoreConsole()
{
    const UINT codePage = g_savedOutputCodePage.exchange(0);
    if (codePage != 0)
        SetConsoleOutputCP(codePage);
    const HANDLE screen = g_changedScreen.exchange(nullptr);
    if (screen)
        SetConsoleMode(screen, g_savedScreenMode);
}

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system shutting
// down: each ends the program without its destructors. The console is given back first;
// FALSE lets the system go on and end the program as it would have.
BOOL WINAPI restoreOnControl(DWORD)
{
    restoreConsole();
    return FALSE;
}

} // namespace

std::unique_ptr<QIODevice> consoleDevice(FILE *stream)
{
    const auto handle = HANDLE(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return std::make_unique<WindowsConsoleDevice>(handle);
}

ConsoleSetup::ConsoleSetup()
{
    SetConsoleCtrlHandler(restoreOnControl, TRUE);
    // 0: no console (output redirected from a program started without one).
    const UINT own = GetConsoleOutputCP();
    if (own != 0 && own != CP_UTF8) {
        g_savedOutputCodePage = own;
        SetConsoleOutputCP(CP_UTF8);
    }
}

ConsoleSetup::~ConsoleSetup()
{
    restoreConsole();
    SetConsoleCtrlHandler(restoreOnControl, FALSE);
}

bool ConsoleSetup::escapeCodes(FILE *stream)
{
    const auto handle = HANDLE(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        return true;
    g_savedScreenMode = mode;
    g_changedScreen = handle;
    // A console before Windows 10 refuses the mode.
    if (SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return true;
    g_changedScreen = nullptr;
    return false;
}

#else

std::unique_ptr<QIODevice> consoleDevice(FILE *)
{
    return nullptr;
}

ConsoleSetup::ConsoleSetup() = default;
ConsoleSetup::~ConsoleSetup() = default;

bool ConsoleSetup::escapeCodes(FILE *stream)
{
    return isTerminal(stream);
}

#endif

} // namespace quvctl
