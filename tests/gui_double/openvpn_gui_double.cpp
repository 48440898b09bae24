// A double of OpenVPN GUI 11.64 for the tests: it keeps the real program's single-instance
// rules (session semaphore, hidden "OpenVPN-GUI" window, WM_COPYDATA commands, exit codes)
// and, where the real one would start openvpn.exe on a profile, reads the profile's bytes and
// records them.
//
// Settings, from the environment:
//   PRUMO_GUI_LOG          the log file; default gui-double.log beside the executable
//   PRUMO_GUI_READY_MS     delay before the window exists, in ms (default 500); "never" keeps
//                          the first instance "not ready" until it ends
//   PRUMO_GUI_LIFETIME_MS  safety limit on a running instance's life, in ms (default 120000)
// Every instance ends when the manual-reset event kGuiDoubleQuitEvent (gui_double.h) is
// signalled.
//
// Profiles are the files named *.ovpn (any case) directly in <install>\config (<install> is
// the parent of the executable's folder), in the folder of HKLM\SOFTWARE\OpenVPN config_dir
// (64-bit view) and in %USERPROFILE%\OpenVPN\config; a name seen twice is the first one's.
//
// Exit codes, as the real program's: 0 a later instance's message delivered (or nothing to
// pass on), or a first instance ended; 1 failed (a command with no instance running, a profile
// to autostart not found); 2 the running instance did not answer in 30 s; 3 an instance holds
// the session but has no window yet.
//
// The log: several instances append to it, one UTF-8 line per event, fields separated by TAB:
//   <GetTickCount64 ms> TAB <process id> TAB <event> [TAB <detail>]... LF
// TAB, CR and LF inside a detail are written as spaces. Events:
//   instance  <command line> <current folder>   first line of every process
//   scan      <number of profiles known>         after the start-up scan and after each rescan
//   ready                                        the hidden window exists
//   copydata  connect|reconnect|disconnect|rescan|unknown <text>   a WM_COPYDATA received
//   ignored   <text>                             connect, reconnect or disconnect of an unknown profile
//   ignored   <text> Unknown WM_COPYDATA message ignored   a WM_COPYDATA of unknown dwData
//   started   <file name> <hex>                  a profile started: its name as on disk and
//   restarted <file name> <hex>                  its bytes as read then, two lowercase digits
//                                                a byte ("unreadable" when it could not be read)
//   stopped   <file name>                        a started profile disconnected
//   box       <text>                             a message box is shown
//   exit      <code>                             last line of every process
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui_double.h"
#include "win32/handles.h"
#include "win32/program.h"

namespace {

using prumo::kGuiDelivered;
using prumo::kGuiFailed;
using prumo::kGuiNoAnswer;
using prumo::kGuiNotReady;
using prumo::testing::kGuiDoubleQuitEvent;
using prumo::win32::kGuiConnect;
using prumo::win32::kGuiDisconnect;
using prumo::win32::kGuiReconnect;
using prumo::win32::kGuiRescan;
using prumo::win32::kGuiSemaphore;
using prumo::win32::kGuiWindowClass;
using prumo::win32::kWmApp;
using prumo::win32::ModulePath;
using prumo::win32::OwnFile;
using prumo::win32::UniqueHandle;
using prumo::win32::UniqueKey;
using prumo::win32::UniqueLocal;

constexpr wchar_t kCaption[] = L"OpenVPN GUI";
constexpr wchar_t kAutostartMissing[] = L"Cannot find requested config to autostart: ";
constexpr wchar_t kUnknownCopyData[] = L"Unknown WM_COPYDATA message ignored";
constexpr wchar_t kProfileExtension[] = L".ovpn";
constexpr wchar_t kDialogClass[] = L"#32770";

static_assert(kWmApp == WM_APP);

constexpr DWORD kSemaphoreWait = 200;
constexpr UINT kSendTimeout = 30000;
constexpr ULONGLONG kDefaultReadyMs = 500;
constexpr ULONGLONG kDefaultLifetimeMs = 120000;
constexpr UINT kBoxWatchPeriod = 100;

bool SameText(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool EndsWith(std::wstring_view text, std::wstring_view end)
{
    return text.size() >= end.size() && SameText(text.substr(text.size() - end.size()), end);
}

std::optional<std::wstring> Environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A number of milliseconds from the environment; the default when unset or not a number.
// Capped at a year, so that adding it to the clock cannot wrap.
ULONGLONG Milliseconds(const std::optional<std::wstring>& value, ULONGLONG fallback)
{
    constexpr ULONGLONG kYear = 365ULL * 24 * 3600 * 1000;
    if (!value || value->empty() || value->find_first_not_of(L"0123456789") != std::wstring::npos)
        return fallback;
    return std::min(std::wcstoull(value->c_str(), nullptr, 10), kYear);
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring CurrentFolder()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    folder.resize(GetCurrentDirectoryW(size, folder.data()));
    return folder;
}

std::string Utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::optional<std::string> ReadBytes(const std::wstring& path)
{
    UniqueHandle file = OwnFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

std::wstring Hex(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return L"unreadable";
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring hex;
    hex.reserve(bytes->size() * 2);
    for (const char byte : *bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex += kDigits[value >> 4];
        hex += kDigits[value & 0xF];
    }
    return hex;
}

// The event log the tests read. Opened for each line, so that every instance can append.
class Log {
public:
    explicit Log(std::wstring path) : path_(std::move(path)) {}

    void Write(std::wstring_view event, std::initializer_list<std::wstring_view> details = {}) const
    {
        std::wstring line = std::to_wstring(GetTickCount64()) + L"\t" + std::to_wstring(GetCurrentProcessId()) +
                            L"\t" + std::wstring(event);
        for (std::wstring_view detail : details) {
            line += L'\t';
            for (const wchar_t c : detail)
                line += (c == L'\t' || c == L'\r' || c == L'\n') ? L' ' : c;
        }
        line += L'\n';
        const std::string bytes = Utf8(line);
        // Another instance may hold the file for an instant; the line must not be lost.
        for (int attempt = 0; attempt < 100; ++attempt) {
            HANDLE opened = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD error = GetLastError();
            UniqueHandle file = OwnFile(opened);
            if (file) {
                DWORD written = 0;
                WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
                return;
            }
            if (error != ERROR_SHARING_VIOLATION)
                return;
            Sleep(10);
        }
    }

private:
    std::wstring path_;
};

// What the command line asks for. Later instances pass it on; the first one acts on it.
struct Request {
    std::optional<std::wstring> connect;  // --connect X
    bool hasCommand = false;              // --command ...
    std::optional<ULONG_PTR> commandCode; // empty: a command this double does not pass on (exit 1)
    std::wstring commandText;
};

Request ParseCommandLine()
{
    Request request;
    int count = 0;
    UniqueLocal<LPWSTR> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments)
        return request;
    const auto argument = [&](int index) -> std::optional<std::wstring> {
        if (index >= count)
            return std::nullopt;
        return std::wstring(arguments.get()[index]);
    };
    for (int i = 1; i < count; ++i) {
        const std::wstring option = arguments.get()[i];
        if (option == L"--connect") {
            request.connect = argument(++i);
        } else if (option == L"--command") {
            request.hasCommand = true;
            const std::optional<std::wstring> word = argument(++i);
            request.commandCode.reset();
            request.commandText.clear();
            if (word == L"rescan") {
                request.commandCode = kGuiRescan;
            } else if (word == L"connect" || word == L"reconnect" || word == L"disconnect") {
                if (const std::optional<std::wstring> profile = argument(++i)) {
                    request.commandCode = word == L"connect"      ? kGuiConnect
                                          : word == L"reconnect" ? kGuiReconnect
                                                                 : kGuiDisconnect;
                    request.commandText = *profile;
                }
            }
        }
    }
    return request;
}

// A later instance: hands its request to the window of the first one and ends.
int PassOn(const Request& request)
{
    std::optional<ULONG_PTR> code;
    std::wstring text;
    if (request.hasCommand) {
        if (!request.commandCode)
            return kGuiFailed;
        code = request.commandCode;
        text = request.commandText;
    } else if (request.connect) {
        code = kGuiConnect;
        text = *request.connect;
    } else {
        return kGuiDelivered;
    }
    HWND window = FindWindowW(kGuiWindowClass, nullptr);
    if (!window)
        return kGuiNotReady;
    COPYDATASTRUCT data{};
    data.dwData = *code;
    data.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    data.lpData = text.data();
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kSendTimeout,
                            &result))
        return kGuiDelivered;
    return GetLastError() == ERROR_TIMEOUT ? kGuiNoAnswer : kGuiFailed;
}

struct Profile {
    std::wstring name;  // as found on disk
    std::wstring path;
    bool started = false;
};

// The folders the real program looks for profiles in, in its order.
std::vector<std::wstring> ConfigFolders(const std::wstring& executable)
{
    std::vector<std::wstring> folders{FolderOf(FolderOf(executable)) + L"\\config"};
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) ==
        ERROR_SUCCESS) {
        UniqueKey key(opened);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), L"config_dir", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
            if (RegQueryValueExW(key.get(), L"config_dir", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                                 &size) == ERROR_SUCCESS) {
                value.resize(wcsnlen(value.c_str(), value.size()));
                if (type == REG_EXPAND_SZ) {
                    std::wstring expanded(ExpandEnvironmentStringsW(value.c_str(), nullptr, 0), L'\0');
                    expanded.resize(
                        ExpandEnvironmentStringsW(value.c_str(), expanded.data(), static_cast<DWORD>(expanded.size())));
                    value = expanded.c_str();
                }
                if (!value.empty())
                    folders.push_back(value);
            }
        }
    }
    if (const std::optional<std::wstring> user = Environment(L"USERPROFILE"))
        folders.push_back(*user + L"\\OpenVPN\\config");
    return folders;
}

class Profiles {
public:
    explicit Profiles(std::vector<std::wstring> folders) : folders_(std::move(folders)) {}

    // Adds the profiles not yet known; one that went away stays known, as in the real program.
    std::size_t Scan()
    {
        for (const std::wstring& folder : folders_) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                const std::wstring name = found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWith(name, kProfileExtension) &&
                    !Known(name))
                    list_.push_back({name, folder + L"\\" + name});
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return list_.size();
    }

    // The profile a request names: its file name or that name without ".ovpn", in any case.
    Profile* Find(std::wstring_view requested)
    {
        if (requested.empty())
            return nullptr;
        for (Profile& profile : list_) {
            const std::wstring_view name = profile.name;
            if (SameText(name, requested) ||
                SameText(name.substr(0, name.size() - (std::size(kProfileExtension) - 1)), requested))
                return &profile;
        }
        return nullptr;
    }

private:
    bool Known(std::wstring_view name) const
    {
        for (const Profile& profile : list_) {
            if (SameText(profile.name, name))
                return true;
        }
        return false;
    }

    std::vector<std::wstring> folders_;
    std::vector<Profile> list_;
};

// When a running instance must end: the quit event, or its lifetime spent.
struct Ending {
    HANDLE quit;
    ULONGLONG deadline;

    bool Due() const { return WaitForSingleObject(quit, 0) == WAIT_OBJECT_0 || GetTickCount64() >= deadline; }
};

// The modal box's own loop runs while it is up: a thread timer checks the ending from
// inside it. A thread timer has no parameter, hence the pointer.
thread_local const Ending* tBoxEnding = nullptr;

BOOL CALLBACK EndBox(HWND window, LPARAM)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (std::wstring_view(name) == kDialogClass)
        EndDialog(window, IDOK);
    return TRUE;
}

void CALLBACK WatchBox(HWND, UINT, UINT_PTR, DWORD)
{
    if (tBoxEnding && tBoxEnding->Due())
        EnumThreadWindows(GetCurrentThreadId(), EndBox, 0);
}

// The first instance of the session: the window the later ones talk to, and its profiles.
class FirstInstance {
public:
    FirstInstance(const Log& log, const Request& request, Ending ending, std::vector<std::wstring> folders)
        : log_(log), request_(request), ending_(ending), profiles_(std::move(folders))
    {
    }
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    ~FirstInstance()
    {
        if (window_)
            DestroyWindow(window_);
    }

    int Run()
    {
        if (request_.hasCommand)
            return kGuiFailed;  // nothing is running to take the command
        Scan();
        if (request_.connect && !profiles_.Find(*request_.connect))
            return ShowAutostartMissing();
        const std::optional<std::wstring> readyValue = Environment(L"PRUMO_GUI_READY_MS");
        std::optional<ULONGLONG> readyAt;
        if (readyValue != L"never")
            readyAt = GetTickCount64() + Milliseconds(readyValue, kDefaultReadyMs);
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (!ready_ && readyAt && now >= *readyAt && !BecomeReady())
                return kGuiFailed;
            if (now >= ending_.deadline)
                return kGuiDelivered;
            ULONGLONG wake = ending_.deadline;
            if (!ready_ && readyAt)
                wake = std::min(wake, *readyAt);
            const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(wake - now, INFINITE - 1));
            if (MsgWaitForMultipleObjects(1, &ending_.quit, FALSE, wait, QS_ALLINPUT) == WAIT_OBJECT_0)
                return kGuiDelivered;
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT)
                    return kGuiDelivered;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<FirstInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_COPYDATA:
            if (self)
                return self->OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            break;
        case WM_DESTROY:
            if (self)
                self->window_ = nullptr;
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    bool BecomeReady()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kGuiWindowClass;
        RegisterClassW(&windowClass);
        // Hidden but a true top-level window, as FindWindow must see it.
        window_ = CreateWindowExW(0, kGuiWindowClass, kGuiWindowClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, windowClass.hInstance,
                                  this);
        if (!window_)
            return false;
        ready_ = true;
        log_.Write(L"ready");
        if (request_.connect) {
            if (Profile* profile = profiles_.Find(*request_.connect))
                Start(*profile);
        }
        return true;
    }

    LRESULT OnCopyData(const COPYDATASTRUCT& data)
    {
        std::wstring text;
        if (data.lpData && data.cbData >= sizeof(wchar_t)) {
            text.resize(data.cbData / sizeof(wchar_t));
            memcpy(text.data(), data.lpData, text.size() * sizeof(wchar_t));
            text.resize(wcsnlen(text.c_str(), text.size()));
        }
        switch (data.dwData) {
        case kGuiConnect:
            log_.Write(L"copydata", {L"connect", text});
            if (Profile* profile = Known(text); profile && !profile->started)
                Start(*profile);
            return TRUE;
        case kGuiReconnect:
            log_.Write(L"copydata", {L"reconnect", text});
            if (Profile* profile = Known(text))
                Start(*profile);
            return TRUE;
        case kGuiDisconnect:
            log_.Write(L"copydata", {L"disconnect", text});
            if (Profile* profile = Known(text); profile && profile->started) {
                log_.Write(L"stopped", {profile->name});
                profile->started = false;
            }
            return TRUE;
        case kGuiRescan:
            log_.Write(L"copydata", {L"rescan", text});
            Scan();
            return TRUE;
        default:
            log_.Write(L"copydata", {L"unknown", text});
            log_.Write(L"ignored", {text, kUnknownCopyData});
            return FALSE;
        }
    }

    Profile* Known(const std::wstring& requested)
    {
        Profile* profile = profiles_.Find(requested);
        if (!profile)
            log_.Write(L"ignored", {requested});
        return profile;
    }

    void Scan() { log_.Write(L"scan", {std::to_wstring(profiles_.Scan())}); }

    // Where the real program starts openvpn.exe, which reads the profile then.
    void Start(Profile& profile)
    {
        log_.Write(profile.started ? L"restarted" : L"started", {profile.name, Hex(ReadBytes(profile.path))});
        profile.started = true;
    }

    int ShowAutostartMissing()
    {
        const std::wstring text = kAutostartMissing + *request_.connect;
        log_.Write(L"box", {text});
        tBoxEnding = &ending_;
        const UINT_PTR timer = SetTimer(nullptr, 0, kBoxWatchPeriod, WatchBox);
        MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
        KillTimer(nullptr, timer);
        tBoxEnding = nullptr;
        return kGuiFailed;
    }

    const Log& log_;
    const Request& request_;
    Ending ending_;
    Profiles profiles_;
    HWND window_ = nullptr;
    bool ready_ = false;
};

int RunInstance(const Log& log, const std::wstring& executable)
{
    const ULONGLONG started = GetTickCount64();
    UniqueHandle quit(CreateEventW(nullptr, TRUE, FALSE, kGuiDoubleQuitEvent));
    const Request request = ParseCommandLine();

    UniqueHandle semaphore(CreateSemaphoreW(nullptr, 1, 1, kGuiSemaphore));
    if (!semaphore)
        return kGuiFailed;
    if (WaitForSingleObject(semaphore.get(), kSemaphoreWait) != WAIT_OBJECT_0)
        return PassOn(request);

    int code = kGuiFailed;
    if (quit) {
        const Ending ending{quit.get(), started + Milliseconds(Environment(L"PRUMO_GUI_LIFETIME_MS"),
                                                                kDefaultLifetimeMs)};
        FirstInstance instance(log, request, ending, ConfigFolders(executable));
        code = instance.Run();
    }
    // Given back before the exit line, so that whoever reads that line can start a first instance.
    ReleaseSemaphore(semaphore.get(), 1, nullptr);
    return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring executable = ModulePath();
    std::wstring logPath = Environment(L"PRUMO_GUI_LOG").value_or(L"");
    if (logPath.empty())
        logPath = FolderOf(executable) + L"\\gui-double.log";
    const Log log(logPath);
    log.Write(L"instance", {GetCommandLineW(), CurrentFolder()});
    const int code = RunInstance(log, executable);
    log.Write(L"exit", {std::to_wstring(code)});
    return code;
}
