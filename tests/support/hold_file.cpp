// hold_file PATH MS: holds a file open as a virus scanner or a sync client does for a
// moment: reading, sharing reading and writing with others but not deletion, so that the
// system refuses to rename another file over it. Writes "held" and a line end to stdout
// once it holds the file, lets go after MS milliseconds and exits 0; exits 1 with the
// system's number when the file does not open, 2 on a wrong call. Windows only.
#include <windows.h>
#include <shellapi.h>
#include <cwchar>

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3)
        return 2;
    const DWORD ms = DWORD(std::wcstoul(argv[2], nullptr, 10));
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE) {
        char text[32];
        const int length = wsprintfA(text, "error %lu\n", error);
        WriteFile(out, text, DWORD(length), &written, nullptr);
        return 1;
    }
    WriteFile(out, "held\n", 5, &written, nullptr);
    FlushFileBuffers(out);
    Sleep(ms);
    CloseHandle(file);
    LocalFree(argv);
    return 0;
}
