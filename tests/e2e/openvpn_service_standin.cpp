// Stands in for OpenVPN's automatic service (OpenVPNService) in the end-to-end tests. As the
// real one does when it starts, it looks for the *.ovpn files of its automatic-start folder;
// instead of starting OpenVPN for each it logs them. Installed by the tests as
//   "<this>.exe" --folder <automatic-start folder> --log <file> [--never-running]
// Log lines (UTF-8, one per event, appended):
//   start <pid>
//   profile <file name>\t<its remote line, or nothing>
//   running
//   stop <pid>
// With --never-running it logs "start" and stays starting until it is ended from outside,
// as a service that hangs in its start would.
#include <windows.h>

#include <string>

namespace {

std::wstring folder;
std::wstring logPath;
bool neverRunning = false;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;

void Log(const std::wstring& line)
{
    const std::wstring text = line + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
}

void Report(DWORD state)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWaitHint = state == SERVICE_START_PENDING ? 5000 : 0;
    SetServiceStatus(statusHandle, &status);
}

// The profile's "remote" line, as OpenVPN would take its server from it.
std::wstring RemoteLine(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"<unreadable>";
    std::string bytes(65536, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("remote "))
            return std::wstring(line.begin(), line.end());
        at = end + 1;
    }
    return L"";
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        SetEvent(stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t**)
{
    statusHandle = RegisterServiceCtrlHandlerExW(L"OpenVPNService", Control, nullptr);
    if (!statusHandle)
        return;
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_START_PENDING);
    Log(L"start " + std::to_wstring(GetCurrentProcessId()));
    if (neverRunning) {
        WaitForSingleObject(stopEvent, INFINITE);
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.ovpn").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            Log(std::wstring(L"profile ") + found.cFileName + L"\t" + RemoteLine(folder + L"\\" + found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    Report(SERVICE_RUNNING);
    Log(L"running");
    WaitForSingleObject(stopEvent, INFINITE);
    Log(L"stop " + std::to_wstring(GetCurrentProcessId()));
    Report(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (argument == L"--log" && i + 1 < argc)
            logPath = argv[++i];
        else if (argument == L"--never-running")
            neverRunning = true;
    }
    wchar_t name[] = L"OpenVPNService";
    const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
