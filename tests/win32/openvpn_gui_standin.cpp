// Stands in for OpenVPN GUI in tests and in the demo: holds the session's mark of a running
// OpenVPN GUI (its semaphore), as the real one does, so that its starter sees it running;
// appends the command line it was given and its working folder to "launches.txt" beside itself;
// then shows them, unless PRUMO_STANDIN_QUIET is set or a file "quiet.txt" lies beside it (a
// program started through the desktop's shell gets the shell's environment, not its
// starter's: the file is what keeps such a start quiet). Quiet, it holds the mark for half a
// second; showing, until its box is closed.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    HANDLE running = CreateSemaphoreW(nullptr, 1, 1, L"Local\\OpenVPN GUI");
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring self(module, length);
    const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);
    const std::wstring log = folder + L"launches.txt";
    const bool quiet = GetEnvironmentVariableW(L"PRUMO_STANDIN_QUIET", nullptr, 0) != 0 ||
                       GetFileAttributesW((folder + L"quiet.txt").c_str()) != INVALID_FILE_ATTRIBUTES;

    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring record = std::wstring(GetCommandLineW()) + L"\t" + current + L"\n";

    char utf8[4 * MAX_PATH + 4096];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, record.c_str(), static_cast<int>(record.size()), utf8,
                                          sizeof(utf8), nullptr, nullptr);
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, utf8, static_cast<DWORD>(bytes), &written, nullptr);
    CloseHandle(file);

    if (quiet)
        Sleep(500);
    if (!quiet) {
        const std::wstring text = L"Demo stand-in for OpenVPN GUI.\n\nCommand line:\n" + std::wstring(GetCommandLineW()) +
                                  L"\n\nWorking folder:\n" + current;
        MessageBoxW(nullptr, text.c_str(), L"openvpn-gui.exe (demo)", MB_OK | MB_ICONINFORMATION);
    }
    if (running)
        CloseHandle(running);
    return 0;
}
