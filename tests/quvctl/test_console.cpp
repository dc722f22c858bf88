// The console pieces of the command line: escape codes only where the terminal carries
// them out, and on Windows the texts written as characters and the console given back
// however the program ends.
#include "quvctl/Console.h"
#include "tests/support/Wine.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
HANDLE handleOf(FILE *stream)
{
    return HANDLE(_get_osfhandle(_fileno(stream)));
}

// Whether stderr is a console. Wine gives a program one when it is started on a terminal
// (the CTest run quvctl_console_on_a_terminal); under CTest's pipes it has none.
bool stderrIsAConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stderr), &mode) != 0;
}

#define SKIP_WITHOUT_A_CONSOLE()                                                                                    \
    do {                                                                                                            \
        if (!stderrIsAConsole()) {                                                                                  \
            if (qEnvironmentVariableIsSet("QUV_EXPECT_CONSOLE"))                                                    \
                FAIL() << "stderr is no console, though this run was started on a terminal";                       \
            GTEST_SKIP() << "stderr is no console here (a pipe); quvctl_console_on_a_terminal runs this case on one"; \
        }                                                                                                           \
    } while (false)
#endif

// A stream that writes to a pipe, read by no one; closed with the object.
struct PipeStream {
    FILE *stream = nullptr;
    int readEnd = -1;
    PipeStream()
    {
        int fds[2];
#ifdef Q_OS_WIN
        if (_pipe(fds, 4096, _O_BINARY) != 0)
            return;
        stream = _fdopen(fds[1], "w");
#else
        if (pipe(fds) != 0)
            return;
        stream = fdopen(fds[1], "w");
#endif
        readEnd = fds[0];
    }
    ~PipeStream()
    {
        if (stream)
            fclose(stream);
#ifdef Q_OS_WIN
        _close(readEnd);
#else
        close(readEnd);
#endif
    }
};

} // namespace

// A pipe and a file take no escape codes; a terminal does, and on Windows a console whose
// virtual-terminal processing is off gets it switched on for the run and back off after.
TEST(QuvctlConsole, EscapeCodesOnlyOnATerminalThatCarriesThemOut)
{
    {
        // One setup at a time: this one ends before the console's own below.
        quvctl::ConsoleSetup setup;
        PipeStream pipe;
        ASSERT_NE(pipe.stream, nullptr);
        EXPECT_FALSE(setup.escapeCodes(pipe.stream)) << "a pipe";

        QTemporaryDir dir;
        FILE *file = std::fopen(QFile::encodeName(dir.filePath(QStringLiteral("err.txt"))).constData(), "w");
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(setup.escapeCodes(file)) << "a file";
        std::fclose(file);
    }

#ifdef Q_OS_WIN
    SKIP_WITHOUT_A_CONSOLE();
    const HANDLE console = handleOf(stderr);
    DWORD own = 0;
    ASSERT_TRUE(GetConsoleMode(console, &own));
    const DWORD off = own & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    ASSERT_TRUE(SetConsoleMode(console, off));
    {
        quvctl::ConsoleSetup run;
        EXPECT_TRUE(run.escapeCodes(stderr)) << "a console";
        DWORD mode = 0;
        ASSERT_TRUE(GetConsoleMode(console, &mode));
        EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) << std::hex << mode;
    }
    DWORD after = 0;
    ASSERT_TRUE(GetConsoleMode(console, &after));
    EXPECT_EQ(after, off) << "given back at the end";
    SetConsoleMode(console, own);
#else
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    FILE *terminal = std::fopen(ptsname(master), "w");
    ASSERT_NE(terminal, nullptr);
    quvctl::ConsoleSetup setup;
    EXPECT_TRUE(setup.escapeCodes(terminal)) << "a terminal";
    std::fclose(terminal);
    close(master);
#endif
}

#ifdef Q_OS_WIN

// On a console the texts arrive as characters, whatever the console's code page: what the
// screen holds afterwards is the text written, a character cut between two writes included.
TEST(QuvctlConsole, TextsReachTheConsoleAsCharacters)
{
    PipeStream pipe;
    ASSERT_NE(pipe.stream, nullptr);
    EXPECT_EQ(quvctl::consoleDevice(pipe.stream), nullptr) << "a pipe takes bytes";

    SKIP_WITHOUT_A_CONSOLE();
    const HANDLE console = handleOf(stderr);
    const std::unique_ptr<QIODevice> device = quvctl::consoleDevice(stderr);
    ASSERT_NE(device, nullptr);
    const UINT ownPage = GetConsoleOutputCP();
    const QString line = QStringLiteral("Gerät Süd ✓");
    const QByteArray bytes = line.toUtf8();
    const qsizetype cut = bytes.indexOf('\xC3') + 1; // within the "ä"
    for (const UINT codePage : {437u, 1252u, 65001u}) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(SetConsoleOutputCP(codePage));
        ASSERT_EQ(device->write("\n"), 1);
        ASSERT_EQ(device->write(bytes.left(cut)), cut);
        ASSERT_EQ(device->write(bytes.mid(cut) + '\n'), bytes.size() - cut + 1);
        CONSOLE_SCREEN_BUFFER_INFO info;
        ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
        wchar_t shown[32] = {};
        DWORD read = 0;
        ASSERT_TRUE(ReadConsoleOutputCharacterW(console, shown, DWORD(line.size()),
                                                COORD{0, SHORT(info.dwCursorPosition.Y - 1)}, &read));
        EXPECT_EQ(QString::fromWCharArray(shown, int(read)), line);
    }
    SetConsoleOutputCP(ownPage);
}

namespace {

std::atomic<int> g_controlEvents{0};

// Registered before the console's guard, so called after it: marks the event and ends
// its handling, so that the test program lives on.
BOOL WINAPI countControl(DWORD)
{
    ++g_controlEvents;
    return TRUE;
}

} // namespace

// The console's own code page and mode come back at the end of the run and when Ctrl+C
// ends it (the system ends the program there without its destructors).
TEST(QuvctlConsole, TheConsoleIsGivenBackAtTheEndAndOnCtrlC)
{
    SKIP_WITHOUT_A_CONSOLE();
    const HANDLE console = handleOf(stderr);
    const UINT ownPage = GetConsoleOutputCP();
    DWORD ownMode = 0;
    ASSERT_TRUE(GetConsoleMode(console, &ownMode));
    const DWORD off = ownMode & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // Ctrl+C reaches every program on the console: only sent when this one is alone there
    // (on a terminal of its own, as quvctl_console_on_a_terminal runs it).
    DWORD programs[4];
    const bool alone = GetConsoleProcessList(programs, 4) == 1;
    ASSERT_TRUE(SetConsoleCtrlHandler(countControl, TRUE));
    for (const bool ctrlC : {false, true}) {
        if (ctrlC && !alone)
            continue;
        SCOPED_TRACE(ctrlC ? "Ctrl+C" : "the end of the run");
        ASSERT_TRUE(SetConsoleOutputCP(850));
        ASSERT_TRUE(SetConsoleMode(console, off));
        {
            quvctl::ConsoleSetup setup;
            EXPECT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8));
            EXPECT_TRUE(setup.escapeCodes(stderr));
            if (ctrlC) {
                g_controlEvents = 0;
                ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
                // The handlers run on a thread of their own: at most 2 s.
                for (int i = 0; i < 100 && g_controlEvents == 0; ++i)
                    Sleep(20);
                EXPECT_EQ(g_controlEvents, 1);
                // Given back before the program would end, while the setup still lives.
                EXPECT_EQ(GetConsoleOutputCP(), 850u);
                DWORD mode = 0;
                GetConsoleMode(console, &mode);
                EXPECT_EQ(mode, off) << std::hex << mode;
            }
        }
        EXPECT_EQ(GetConsoleOutputCP(), 850u);
        DWORD mode = 0;
        GetConsoleMode(console, &mode);
        EXPECT_EQ(mode, off) << std::hex << mode;
    }
    SetConsoleCtrlHandler(countControl, FALSE);
    SetConsoleOutputCP(ownPage);
    SetConsoleMode(console, ownMode);
    if (!alone && qEnvironmentVariableIsSet("QUV_EXPECT_CONSOLE"))
        FAIL() << "other programs share the console of this terminal: Ctrl+C not tried";
    if (!alone)
        GTEST_SKIP() << "Ctrl+C not tried: other programs share this console, and it would end them too";
}

#endif
