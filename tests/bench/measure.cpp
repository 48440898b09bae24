// Times Prumo.exe beside its form made of plain system controls and beside a minimal Win32
// window, from outside the processes: start-up until the window is visible and answers, and
// peak working sets; then client saves in the window from the click to the success box, and
// unattended client saves from start to exit, with no OpenVPN GUI running (the stand-in is
// started) and with the GUI double running (the hand-off). The saves are the test build's, split
// by the moments it writes to PRUMO_TRACE; the start-ups are the shipping Prumo.exe's. Prints
// one labelled figure a line, then "target|" lines for tools/bench to gather, each figure
// beside its goal. Exits non-zero only when a figure could not be measured.
//   bench-measure PRUMO.EXE TRACED-PRUMO.EXE PLAIN-FORM.EXE MINIMAL.EXE BARE.EXE STAND-IN.EXE
//                 GUI-DOUBLE.EXE START-UPS SAVES HAND-OFFS
// The credential bundle is the folder in PRUMO_CREDENCIAIS, which Prumo.exe reads too.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"
#include "gui_double.h"
#include "scratch.h"
#include "setup/checks/credentials.h"
#include "win32/clock_win32.h"
#include "win32/credential_reader_win32.h"
#include "win32/openvpn_gui_protocol.h"
#include "win32/test_hooks.h"
#include "win32/text.h"
#include "window/form_layout.h"

namespace {

using prumo::e2e::ControlById;
using prumo::e2e::EnvironmentChange;
using prumo::e2e::GuiEvent;
using prumo::e2e::TopLevelWindow;
using prumo::layout::IdOf;
using prumo::e2e::WindowText;

constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kPlainFormClass[] = L"PrumoBenchPlainForm";
constexpr wchar_t kMinimalClass[] = L"PrumoBenchMinimal";
constexpr wchar_t kConfirmation[] = L"Confirma\u00e7\u00e3o";
constexpr wchar_t kAddress[] = L"127.0.0.1";
constexpr double kPauseMs = 500;
constexpr double kTimeoutMs = 30000;
constexpr double kOwnShareGoalMs = 50;
constexpr double kStartUpRatioGoal = 1.05;
constexpr double kSaveBeyondPauseGoalMs = 20;
constexpr double kCredentialChecksGoalMs = 5;
constexpr wchar_t kUnattendedClient1[] = L" /papel Cliente1 /servidor 127.0.0.1";

// What client 1 gets: the file written, and the bundle item it holds (0: the profile).
struct Deployed {
    const wchar_t* name;
    int item;
};
constexpr Deployed kClient1Files[] = {
    {L"ca.crt", 1}, {L"cliente1.crt", 5}, {L"cliente1.key", 6}, {L"cliente1.ovpn", 0}};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double NowMs()
{
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// PRUMO_BENCH_VERBOSE=1 shows every sample on stderr, to judge how steady the runs are.
void Trace(const char* what, double ms)
{
    static const bool verbose = GetEnvironmentVariableW(L"PRUMO_BENCH_VERBOSE", nullptr, 0) > 0;
    if (verbose)
        std::fprintf(stderr, "%10.1f  %-28s %8.1f ms\n", NowMs(), what, ms);
}

std::string ReadWhole(const std::wstring& path)
{
    std::string bytes = prumo::testing::ReadWhole(path);
    if (bytes == "<missing>")
        throw Failure("cannot read " + prumo::win32::Narrow(path));
    return bytes;
}

// A process started here; killed if it is still running when it goes out of scope, so a
// failed measurement leaves nothing behind.
class Child {
public:
    explicit Child(const std::wstring& program)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"\"" + program + L"\"";
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info_))
            throw Failure("cannot start " + prumo::win32::Narrow(program) + " (error " + std::to_string(GetLastError()) + ")");
    }
    ~Child()
    {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD id() const { return info_.dwProcessId; }

    // Until the program waits for input with nothing left to handle, painting included.
    void WaitUntilIdle() const
    {
        if (WaitForInputIdle(info_.hProcess, static_cast<DWORD>(kTimeoutMs)) != 0)
            throw Failure("a program did not become idle within the time limit");
    }
    bool Exited() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }

    DWORD WaitForExit() const
    {
        if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(kTimeoutMs)) != WAIT_OBJECT_0)
            throw Failure("a program did not end within " + std::to_string(static_cast<int>(kTimeoutMs)) + " ms");
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

    SIZE_T PeakWorkingSet() const
    {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (!GetProcessMemoryInfo(info_.hProcess, &counters, sizeof(counters)) || counters.PeakWorkingSetSize == 0)
            throw Failure("GetProcessMemoryInfo failed (error " + std::to_string(GetLastError()) + ")");
        return counters.PeakWorkingSetSize;
    }

private:
    PROCESS_INFORMATION info_{};
};

// Polls without sleeping: a sleep would round the figure up to the scheduler's tick.
HWND WaitUntilAnswering(const Child& child, const wchar_t* className)
{
    const double deadline = NowMs() + kTimeoutMs;
    for (;;) {
        HWND window = TopLevelWindow(child.id(), className);
        if (window && IsWindowVisible(window)) {
            DWORD_PTR ignored = 0;
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kTimeoutMs), &ignored))
                return window;
        }
        if (child.Exited())
            throw Failure("a program ended before its window answered");
        if (NowMs() > deadline)
            throw Failure("no answering window within the time limit");
    }
}

void CloseAndWait(const Child& child, HWND window)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (const DWORD code = child.WaitForExit())
        throw Failure("a program closed with exit code " + std::to_string(code));
}

struct StartUp {
    double ms;
    SIZE_T peakWorkingSet;
};

StartUp TimeStartUp(const std::wstring& program, const wchar_t* className)
{
    const double start = NowMs();
    Child child(program);
    HWND window = WaitUntilAnswering(child, className);
    const double ready = NowMs();
    const SIZE_T peak = child.PeakWorkingSet();
    CloseAndWait(child, window);
    return {ready - start, peak};
}

std::wstring Config(const wchar_t* name) { return prumo::e2e::kDefaultConfig + L"\\" + name; }

std::wstring BundleFolder()
{
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"PRUMO_CREDENCIAIS", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw Failure("PRUMO_CREDENCIAIS is not set");
    return folder;
}

// With no window manager (Xvfb), Wine waits 2 s for each closed window to be withdrawn,
// which would triple the bench's length; unmanaged windows close at once. Only the bench's
// own prefix is changed, and only programs started afterwards see it.
void UnmanagedWindows()
{
    const wchar_t no[] = L"N";
    if (RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, no, sizeof(no)) !=
        ERROR_SUCCESS)
        throw Failure("cannot set Wine's X11 Driver\\Managed");
}

// The installation Prumo detects on its own, with the stand-in as OpenVPN GUI, so the save
// needs no browsing.
void Install(const std::wstring& standIn)
{
    if (!prumo::e2e::InstallDefault(standIn, "Made by Prumo's benchmark.\r\n"))
        throw Failure("cannot lay out " + prumo::win32::Narrow(prumo::e2e::kDefaultRoot));
    const std::wstring bundle = BundleFolder();
    for (const Deployed& file : kClient1Files) {
        if (file.item != 0)
            ReadWhole(bundle + L"\\" + std::to_wstring(file.item) + L".pem");
    }
}

void ForgetAutostart() { prumo::e2e::DeleteUserValue(prumo::e2e::kRunKey, prumo::e2e::kRunValue); }

// Lines in the stand-in's record of its launches.
std::size_t Launches()
{
    const std::wstring log = prumo::e2e::kDefaultRoot + L"\\bin\\launches.txt";
    if (GetFileAttributesW(log.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    const std::string text = ReadWhole(log);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The stand-in holds OpenVPN GUI's mark for half a second after a save started it. A save
// timed "with no OpenVPN GUI running" waits for the last one to end, so that it finds none
// running, as a person's save does.
void WaitUntilNoGuiRuns()
{
    if (!prumo::e2e::WaitUntil(
            [] {
                const HANDLE mark = OpenSemaphoreW(SYNCHRONIZE, FALSE, prumo::win32::kGuiSemaphore);
                if (mark)
                    CloseHandle(mark);
                return mark == nullptr && GetLastError() != ERROR_ACCESS_DENIED;
            },
            std::chrono::seconds(30)))
        throw Failure("the OpenVPN GUI a save started is still running after 30 s");
}

void RemoveClient1Files()
{
    for (const Deployed& file : kClient1Files) {
        const std::wstring path = Config(file.name);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            throw Failure("cannot remove " + prumo::win32::Narrow(path));
    }
}

// The save really happened: every file in place with the right bytes, and the Run value.
void CheckSaved()
{
    const std::wstring bundle = BundleFolder();
    for (const Deployed& file : kClient1Files) {
        const std::string written = ReadWhole(Config(file.name));
        if (file.item == 0) {
            if (written.find("remote 127.0.0.1 8899") == std::string::npos)
                throw Failure("the saved profile does not name the address typed");
        } else if (written != ReadWhole(bundle + L"\\" + std::to_wstring(file.item) + L".pem")) {
            throw Failure(prumo::win32::Narrow(file.name) + " differs from its bundle file");
        }
    }
    if (prumo::e2e::ReadUserString(prumo::e2e::kRunKey, prumo::e2e::kRunValue)
            .value_or(L"")
            .find(L"--connect cliente1.ovpn") == std::wstring::npos)
        throw Failure("the save wrote no Run value for cliente1");
}

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        throw Failure("no temporary folder");
    return std::wstring(folder) + name;
}

// A trace file made empty for the next run.
std::wstring FreshTrace()
{
    const std::wstring trace = TempPath(L"prumo-bench-trace.txt");
    if (!DeleteFileW(trace.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        throw Failure("cannot remove " + prumo::win32::Narrow(trace));
    return trace;
}

// The parts of a run of Prumo.exe's test build, from the moments it wrote to PRUMO_TRACE
// between `from` and `to`.
struct Traced {
    std::optional<double> entry, returned;
    double pause = 0;     // the fixed pause before the log-on start
    double commands = 0;  // the --command runs, start to end as Prumo waited for them
    int commandRuns = 0;
    double launch = 0;  // starting OpenVPN GUI (through the desktop's shell)
    int launches = 0;
    double guiWaits = 0;  // the short pauses between looks for OpenVPN GUI running or ready
};

Traced ReadTrace(const std::wstring& trace, double from, double to)
{
    Traced traced;
    std::optional<double> began;
    const std::string text = ReadWhole(trace);
    std::size_t start = 0;
    for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1) {
        const std::string line = text.substr(start, newline - start);
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            throw Failure("a line of the trace has no moment: " + line);
        const double ms = std::strtod(line.c_str(), nullptr);
        const std::string what = line.substr(space + 1);
        if (ms < from || ms > to)
            continue;
        if (what == "entry") {
            traced.entry = ms;
        } else if (what == "return") {
            traced.returned = ms;
        } else if (what == "run begin" || what == "launch begin" || what.starts_with("pause begin ")) {
            began = ms;
        } else if (began && what == "run end") {
            traced.commands += ms - *began;
            ++traced.commandRuns;
        } else if (began && what == "launch end") {
            traced.launch += ms - *began;
            ++traced.launches;
        } else if (began && what == "pause end 500") {
            traced.pause += ms - *began;
        } else if (began && what.starts_with("pause end ")) {
            traced.guiWaits += ms - *began;
        }
    }
    if (traced.pause < kPauseMs - 1)
        throw Failure("the trace of a save lacks its pause");
    return traced;
}

// An environment variable given to the programs started while this lives, then put back.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        std::wstring before(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
        if (!before.empty()) {
            before.resize(GetEnvironmentVariableW(name, before.data(), static_cast<DWORD>(before.size())));
            before_ = before;
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, before_ ? before_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> before_;
};

// Clicks Salvar and waits for the box that follows, which must be the confirmation.
HWND ClickForConfirmation(const Child& child, HWND saveButton)
{
    if (!PostMessageW(saveButton, BM_CLICK, 0, 0))
        throw Failure("cannot post the click on Salvar");
    // Here the poll sleeps 1 ms between looks: spinning would take one of this machine's two
    // CPUs from Prumo and from the OpenVPN GUI it has just started, and measured saves
    // came out slower and twice as scattered. 1 ms is small beside the 20 ms at stake.
    const double deadline = NowMs() + kTimeoutMs;
    HWND box = nullptr;
    for (;;) {
        box = TopLevelWindow(child.id(), L"#32770");
        if (box && IsWindowVisible(box))
            break;
        if (NowMs() > deadline || child.Exited())
            throw Failure("no box after the click on Salvar");
        Sleep(1);
    }
    const std::wstring caption = WindowText(box);
    if (caption != kConfirmation)
        throw Failure("the save ended with \"" + prumo::win32::Narrow(caption) + "\": " +
                      prumo::win32::Narrow(WindowText(GetDlgItem(box, 0xFFFF))));
    return box;
}

// The plain form's Salvar, which only shows the box Prumo's save ends with: the click to the
// box, what any program's box costs here.
double TimePlainBox(const std::wstring& plainForm)
{
    Child child(plainForm);
    HWND form = WaitUntilAnswering(child, kPlainFormClass);
    HWND saveButton = ControlById(form, IdOf("SpeedButton2"));
    if (!saveButton)
        throw Failure("SpeedButton2 not found in the plain form");
    child.WaitUntilIdle();
    const double start = NowMs();
    const HWND box = ClickForConfirmation(child, saveButton);
    const double shown = NowMs();
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    CloseAndWait(child, form);
    return shown - start;
}

// One save in the window, of Prumo.exe's test build, with its parts as it traced them.
struct Save {
    double ms;  // click to success box, pause included
    Traced parts;
    SIZE_T peakWorkingSet;
};

Save TimeSave(const std::wstring& prumo)
{
    RemoveClient1Files();
    ForgetAutostart();
    WaitUntilNoGuiRuns();
    const std::wstring trace = FreshTrace();

    Child child = [&] {
        const ScopedVariable traced(prumo::win32::hooks::kTraceVariable, trace);
        return Child(prumo);
    }();
    HWND form = WaitUntilAnswering(child, kFormClass);
    HWND radio = ControlById(form, IdOf("rbC1"));
    HWND address = ControlById(form, IdOf("edIP"));
    HWND saveButton = ControlById(form, IdOf("SpeedButton2"));
    if (!radio || !address || !saveButton)
        throw Failure("rbC1, edIP or SpeedButton2 not found in the form");

    DWORD_PTR result = 0;
    SendMessageTimeoutW(radio, BM_CLICK, 0, 0, SMTO_NORMAL, static_cast<UINT>(kTimeoutMs), &result);
    SendMessageTimeoutW(radio, BM_GETCHECK, 0, 0, SMTO_NORMAL, static_cast<UINT>(kTimeoutMs), &result);
    if (result != BST_CHECKED || !IsWindowVisible(address))
        throw Failure("Cliente1 did not take the click");
    SendMessageTimeoutW(address, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kAddress), SMTO_NORMAL,
                        static_cast<UINT>(kTimeoutMs), &result);
    if (WindowText(address) != kAddress)
        throw Failure("edIP did not take the address");
    // The form repaints after the role's click; a person's click on Salvar comes long after,
    // so the save is timed from a form with nothing left to paint, as the plain form's is.
    child.WaitUntilIdle();

    const double start = NowMs();
    const HWND box = ClickForConfirmation(child, saveButton);
    const double shown = NowMs();
    const SIZE_T peak = child.PeakWorkingSet();
    CheckSaved();

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (const DWORD code = child.WaitForExit())
        throw Failure("Prumo.exe ended with exit code " + std::to_string(code) + " after the save");
    return {shown - start, ReadTrace(trace, start, shown), peak};
}

// A program started with a command line and environment changes, its output thrown away,
// waited for to its end. Returns its exit code.
DWORD RunToEnd(const std::wstring& commandLine, const std::vector<EnvironmentChange>& environment = {})
{
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                   OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
        throw Failure("cannot open NUL");
    const HANDLE process = prumo::e2e::StartProcess(commandLine, environment, nul);
    const DWORD startError = GetLastError();
    CloseHandle(nul);
    if (!process)
        throw Failure("cannot start " + prumo::win32::Narrow(commandLine) + " (error " + std::to_string(startError) + ")");
    const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(kTimeoutMs));
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process, 1);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (waited != WAIT_OBJECT_0)
        throw Failure(prumo::win32::Narrow(commandLine) + " did not end within the time limit");
    return code;
}

// A program that only starts and ends, from its start to its end: what Wine charges any
// process, taken off Prumo.exe's figures.
double TimeBareProcess(const std::wstring& bare)
{
    const double start = NowMs();
    if (const DWORD code = RunToEnd(L"\"" + bare + L"\""))
        throw Failure("the bare program ended with exit code " + std::to_string(code));
    return NowMs() - start;
}

// One unattended save, from the start of Prumo.exe to its end, and its parts as Prumo.exe
// traced them.
struct UnattendedSave : Traced {
    double ms = 0;           // start to exit
    double toEntry = 0;      // start to the entry point: the process made, its DLLs loaded
    double afterReturn = 0;  // the entry point's return to the exit
};

UnattendedSave TimeUnattendedSave(const std::wstring& prumo, bool guiRunning)
{
    RemoveClient1Files();
    ForgetAutostart();
    if (!guiRunning)
        WaitUntilNoGuiRuns();
    const std::wstring trace = FreshTrace();

    const double start = NowMs();
    const DWORD code =
        RunToEnd(L"\"" + prumo + L"\"" + kUnattendedClient1, {{prumo::win32::hooks::kTraceVariable, trace}});
    const double end = NowMs();
    if (code != 0)
        throw Failure("the unattended save ended with exit code " + std::to_string(code));
    CheckSaved();

    UnattendedSave save;
    static_cast<Traced&>(save) = ReadTrace(trace, start, end);
    save.ms = end - start;
    if (!save.entry || !save.returned)
        throw Failure("the trace of an unattended save lacks its entry or return");
    save.toEntry = *save.entry - start;
    save.afterReturn = end - *save.returned;
    return save;
}

// The first instance of the GUI double, as the log-on starts it, ready for commands; ended
// with every instance when this goes.
class RunningGuiDouble {
public:
    explicit RunningGuiDouble(const std::wstring& log)
        : quit_(CreateEventW(nullptr, TRUE, FALSE, prumo::testing::kGuiDoubleQuitEvent))
    {
        if (!quit_)
            throw Failure("cannot create the GUI double's quit event");
        ResetEvent(quit_);
        DeleteFileW(log.c_str());
        process_ = prumo::e2e::StartProcess(L"\"" + prumo::e2e::kDefaultExecutable + L"\"",
                                            {{L"PRUMO_GUI_LOG", log},
                                             {L"PRUMO_GUI_READY_MS", L"0"},
                                             {L"PRUMO_GUI_LIFETIME_MS", L"600000"}});
        if (!process_)
            throw Failure("cannot start the GUI double");
        if (!prumo::e2e::WaitUntil([] { return FindWindowW(prumo::win32::kGuiWindowClass, nullptr) != nullptr; },
                                   std::chrono::seconds(30)))
            throw Failure("the GUI double never got ready");
    }
    ~RunningGuiDouble()
    {
        SetEvent(quit_);
        if (process_) {
            WaitForSingleObject(process_, 15000);
            CloseHandle(process_);
        }
        CloseHandle(quit_);
    }
    RunningGuiDouble(const RunningGuiDouble&) = delete;
    RunningGuiDouble& operator=(const RunningGuiDouble&) = delete;

private:
    HANDLE quit_;
    HANDLE process_ = nullptr;
};

// How many times the double started or restarted client 1's profile.
std::size_t Client1Connections(const std::wstring& log)
{
    std::size_t count = 0;
    for (const GuiEvent& event : prumo::e2e::ReadGuiDoubleLog(log)) {
        if ((event.kind == "started" || event.kind == "restarted") && !event.details.empty() &&
            event.details[0] == "cliente1.ovpn")
            ++count;
    }
    return count;
}

// The checks a client 1 save makes of its items with Windows' own cryptography, on their own:
// the first (which loads crypt32, as a save's first check does), then the rest.
std::vector<double> TimeCredentialChecks(int runs)
{
    const char* bundle = std::getenv("PRUMO_CREDENCIAIS");
    if (!bundle)
        throw Failure("PRUMO_CREDENCIAIS names no bundle");
    std::vector<std::string> bytes;
    for (int item : {1, 5, 6})
        bytes.push_back(ReadWhole(prumo::win32::Widen(bundle) + L"\\" + std::to_wstring(item) + L".pem"));
    const std::vector<prumo::PlacedItem> items{
        {prumo::AuthorityCredential(), bytes[0]},
        {{5, "cliente1.crt", prumo::CredentialKind::Certificate}, bytes[1]},
        {{6, "cliente1.key", prumo::CredentialKind::PrivateKey}, bytes[2]}};
    prumo::win32::Win32CredentialReader reader;
    const prumo::UtcSeconds now = prumo::win32::Win32Calendar().NowUtc();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double start = NowMs();
        const prumo::CredentialVerdict verdict = prumo::CheckCredentials(items, false, reader, now);
        times.push_back(NowMs() - start);
        if (verdict.problem)
            throw Failure("the bench's bundle was refused: " + prumo::RefusalText(*verdict.problem));
    }
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintMs(const char* label, const std::vector<double>& samples, double offset = 0)
{
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-58s %8.1f ms   (n=%zu, min %.1f, max %.1f)\n", label, Median(samples) - offset, samples.size(),
                *low - offset, *high - offset);
}

void PrintKiB(const char* label, const std::vector<double>& samples)
{
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-58s %8.0f KiB  (n=%zu, min %.0f, max %.0f)\n", label, Median(samples) / 1024, samples.size(),
                *low / 1024, *high / 1024);
}

int Run(int argc, wchar_t** argv)
{
    if (argc != 11)
        throw Failure("usage: bench-measure PRUMO.EXE TRACED-PRUMO.EXE PLAIN-FORM.EXE MINIMAL.EXE BARE.EXE "
                      "STAND-IN.EXE GUI-DOUBLE.EXE START-UPS SAVES HAND-OFFS");
    const std::wstring prumo = argv[1];
    const std::wstring traced = argv[2];
    const std::wstring plainForm = argv[3];
    const std::wstring minimal = argv[4];
    const std::wstring bareProgram = argv[5];
    const std::wstring standIn = argv[6];
    const std::wstring guiDouble = argv[7];
    const int startUps = _wtoi(argv[8]);
    const int saves = _wtoi(argv[9]);
    const int handOffs = _wtoi(argv[10]);
    if (startUps < 1 || saves < 1 || handOffs < 1)
        throw Failure("START-UPS, SAVES and HAND-OFFS must be positive");

    std::vector<double> checks = TimeCredentialChecks(51);
    const double firstCheck = checks.front();
    checks.erase(checks.begin());

    UnmanagedWindows();
    Install(standIn);
    ForgetAutostart();

    // Wine's first start of a program is slow: one of each, not counted.
    TimeStartUp(prumo, kFormClass);
    TimeStartUp(plainForm, kPlainFormClass);
    TimeStartUp(minimal, kMinimalClass);
    const std::size_t launchesBefore = Launches();
    TimeSave(traced);
    ForgetAutostart();

    // Turns in a rotating order, so that drift in the machine's load falls on each alike.
    struct Started {
        const std::wstring& program;
        const wchar_t* className;
        const char* label;
        std::vector<double> ms, peak;
    };
    std::array<Started, 3> started{{{prumo, kFormClass, "start-up Prumo.exe", {}, {}},
                                    {plainForm, kPlainFormClass, "start-up plain form", {}, {}},
                                    {minimal, kMinimalClass, "start-up minimal", {}, {}}}};
    for (int run = 0; run < startUps; ++run) {
        for (std::size_t turn = 0; turn < started.size(); ++turn) {
            Started& program = started[(static_cast<std::size_t>(run) + turn) % started.size()];
            const StartUp measured = TimeStartUp(program.program, program.className);
            program.ms.push_back(measured.ms);
            Trace(program.label, measured.ms);
            program.peak.push_back(static_cast<double>(measured.peakWorkingSet));
        }
    }
    const std::vector<double>& prumoStart = started[0].ms;
    const std::vector<double>& plainStart = started[1].ms;
    const std::vector<double>& minimalStart = started[2].ms;

    // Saves in the window of the test build, whose trace splits them; it differs from Prumo.exe
    // only by its test hooks.
    // Each beside the plain form's box.
    std::vector<Save> windowSaves;
    std::vector<double> plainBoxes;
    TimePlainBox(plainForm);
    for (int run = 0; run < saves; ++run) {
        windowSaves.push_back(TimeSave(traced));
        Trace("save", windowSaves.back().ms);
        if (windowSaves.back().parts.launches != 1)
            throw Failure("a save in the window did not start OpenVPN GUI once");
        plainBoxes.push_back(TimePlainBox(plainForm));
        Trace("plain form's box", plainBoxes.back());
    }
    ForgetAutostart();

    // OpenVPN GUI was started once per save: the stand-in records each launch, a moment after.
    const std::size_t expected = launchesBefore + static_cast<std::size_t>(saves) + 1;
    for (const double deadline = NowMs() + 10000; Launches() < expected && NowMs() < deadline;)
        Sleep(20);
    if (Launches() != expected)
        throw Failure("OpenVPN GUI was launched " + std::to_string(Launches() - launchesBefore) + " times for " +
                      std::to_string(saves + 1) + " saves");

    // Unattended saves with no OpenVPN GUI running: the stand-in is started, and ends soon
    // after. A bare program's run between them gives what any process costs here.
    std::vector<double> bare;
    std::vector<UnattendedSave> alone;
    const std::size_t launchesBeforeUnattended = Launches();
    TimeUnattendedSave(traced, false);
    for (int run = 0; run < handOffs; ++run) {
        bare.push_back(TimeBareProcess(bareProgram));
        Trace("bare process", bare.back());
        alone.push_back(TimeUnattendedSave(traced, false));
        Trace("unattended save, no GUI", alone.back().ms);
        if (alone.back().launches != 1 || alone.back().commandRuns != 0)
            throw Failure("an unattended save with no OpenVPN GUI running did not start it once");
    }
    const std::size_t launched = launchesBeforeUnattended + static_cast<std::size_t>(handOffs) + 1;
    for (const double deadline = NowMs() + 10000; Launches() < launched && NowMs() < deadline;)
        Sleep(20);
    if (Launches() != launched)
        throw Failure("OpenVPN GUI was launched " + std::to_string(Launches() - launchesBeforeUnattended) +
                      " times for " + std::to_string(handOffs + 1) + " unattended saves");

    // The hand-off: the GUI double running, told to rescan and reconnect by each save.
    std::vector<UnattendedSave> handedOver;
    {
        WaitUntilNoGuiRuns();
        Install(guiDouble);
        const std::wstring log = TempPath(L"prumo-bench-gui-double.log");
        const RunningGuiDouble running(log);
        TimeUnattendedSave(traced, true);
        for (int run = 0; run < handOffs; ++run) {
            bare.push_back(TimeBareProcess(bareProgram));
            Trace("bare process", bare.back());
            handedOver.push_back(TimeUnattendedSave(traced, true));
            Trace("unattended save, hand-off", handedOver.back().ms);
            if (handedOver.back().commandRuns != 2 || handedOver.back().launches != 0)
                throw Failure("a hand-off did not run the two commands");
        }
        if (Client1Connections(log) != static_cast<std::size_t>(handOffs) + 1)
            throw Failure("the GUI double (re)started client 1 " + std::to_string(Client1Connections(log)) +
                          " times for " + std::to_string(handOffs + 1) + " hand-offs");
    }
    ForgetAutostart();

    const double bareMs = Median(bare);
    const auto part = [](const auto& runs, auto of) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(of(run));
        return values;
    };
    const std::vector<double> saveMs = part(windowSaves, [](const Save& run) { return run.ms; });
    const std::vector<double> savePeak =
        part(windowSaves, [](const Save& run) { return static_cast<double>(run.peakWorkingSet); });
    // A save's own share: what is left of the click to the box once the pause, the desktop's
    // shell starting OpenVPN GUI, the looks until it runs and the plain form's box are taken off.
    const double plainBoxMs = Median(plainBoxes);
    const std::vector<double> saveOwn = part(windowSaves, [&](const Save& run) {
        return run.ms - run.parts.pause - run.parts.launch - run.parts.guiWaits - plainBoxMs;
    });
    const std::vector<double> aloneOwn =
        part(alone, [&](const UnattendedSave& run) { return run.ms - run.pause - run.guiWaits - bareMs; });
    const std::vector<double> handOffOwn = part(handedOver, [&](const UnattendedSave& run) {
        return run.ms - run.pause - run.commands - run.guiWaits - bareMs;
    });

    const double startRatio = Median(prumoStart) / Median(plainStart);
    const double ownShare = Median(saveOwn);
    PrintMs("start-up to answering window, Prumo.exe, median:", prumoStart);
    PrintMs("start-up to answering window, plain form, median:", plainStart);
    PrintMs("start-up to answering window, minimal window, median:", minimalStart);
    std::printf("%-58s %8.3f\n", "start-up ratio, Prumo.exe / plain form:", startRatio);
    std::printf("%-58s %8.3f\n", "start-up ratio, Prumo.exe / minimal window:",
                Median(prumoStart) / Median(minimalStart));
    PrintMs("client 1 save, click on Salvar to success box, median:", saveMs);
    PrintMs("client 1 save beyond the 500 ms pause, median:", saveMs, kPauseMs);
    PrintMs("  of which the launch through the desktop's shell:", part(windowSaves, [](const Save& run) {
                return run.parts.launch;
            }));
    PrintMs("  of which the looks until OpenVPN GUI runs:", part(windowSaves, [](const Save& run) {
                return run.parts.guiWaits;
            }));
    PrintMs("plain form's Salvar, click to the same box, median:", plainBoxes);
    PrintMs("  the save's own share beyond these and the pause, median:", saveOwn);
    PrintKiB("peak working set, Prumo.exe with the success box up:", savePeak);
    PrintKiB("peak working set, Prumo.exe at start-up:", started[0].peak);
    PrintKiB("peak working set, plain form running:", started[1].peak);
    PrintKiB("peak working set, minimal window running:", started[2].peak);
    std::printf("%-58s %8.3f\n", "peak working set ratio, Prumo.exe saving / minimal:",
                Median(savePeak) / Median(started[2].peak));

    std::printf("%-58s %8.1f ms\n", "credential checks of client 1's items, the first (crypt32 loaded):", firstCheck);
    PrintMs("credential checks of client 1's items (RSA 4096), then, median:", checks);
    PrintMs("a program that only starts and ends, median:", bare);
    std::printf("unattended client 1 save, no OpenVPN GUI running (the stand-in is started):\n");
    PrintMs("  start to exit of Prumo.exe, median:", part(alone, [](const UnattendedSave& run) { return run.ms; }));
    PrintMs("  the pause, median:", part(alone, [](const UnattendedSave& run) { return run.pause; }));
    PrintMs("  the looks until OpenVPN GUI runs, median:",
            part(alone, [](const UnattendedSave& run) { return run.guiWaits; }));
    PrintMs("  Prumo's own beyond these and a bare process, median:", aloneOwn);
    PrintMs("    of which the launch through the desktop's shell:",
            part(alone, [](const UnattendedSave& run) { return run.launch; }));
    PrintMs("    start to Prumo.exe's entry point (a bare process too):",
            part(alone, [](const UnattendedSave& run) { return run.toEntry; }));
    PrintMs("    its return to the exit:", part(alone, [](const UnattendedSave& run) { return run.afterReturn; }));
    std::printf("hand-off to a running OpenVPN GUI (the double), unattended client 1 save:\n");
    PrintMs("  start to exit of Prumo.exe, median:", part(handedOver, [](const UnattendedSave& run) { return run.ms; }));
    PrintMs("  the pause, median:", part(handedOver, [](const UnattendedSave& run) { return run.pause; }));
    PrintMs("  the two --command runs (rescan, reconnect), median:",
            part(handedOver, [](const UnattendedSave& run) { return run.commands; }));
    PrintMs("  Prumo's own beyond these and a bare process, median:", handOffOwn);
    PrintMs("    start to Prumo.exe's entry point (a bare process too):",
            part(handedOver, [](const UnattendedSave& run) { return run.toEntry; }));
    PrintMs("    its return to the exit:",
            part(handedOver, [](const UnattendedSave& run) { return run.afterReturn; }));

    std::printf("target|start-up ratio to the plain form %.3f, goal at most %.2f: %s\n", startRatio,
                kStartUpRatioGoal, startRatio <= kStartUpRatioGoal ? "PASS" : "FAIL");
    std::printf("target|window save's own share beyond the 500 ms pause %.1f ms, goal at most %.0f ms: %s\n",
                ownShare, kSaveBeyondPauseGoalMs, ownShare <= kSaveBeyondPauseGoalMs ? "PASS" : "FAIL");
    std::printf("target|credential checks %.1f ms (the first %.1f ms), goal at most %.0f ms: %s\n", Median(checks),
                firstCheck, kCredentialChecksGoalMs,
                std::max(Median(checks), firstCheck) <= kCredentialChecksGoalMs ? "PASS" : "FAIL");
    std::printf("target|unattended save, Prumo's own %.1f ms, goal at most %.0f ms: %s\n", Median(aloneOwn),
                kOwnShareGoalMs, Median(aloneOwn) <= kOwnShareGoalMs ? "PASS" : "FAIL");
    std::printf("target|hand-off, Prumo's own %.1f ms, goal at most %.0f ms: %s\n", Median(handOffOwn),
                kOwnShareGoalMs, Median(handOffOwn) <= kOwnShareGoalMs ? "PASS" : "FAIL");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    try {
        const int status = Run(argc, argv);
        std::fflush(stdout);
        return status;
    } catch (const std::exception& error) {
        ForgetAutostart();
        std::fflush(stdout);
        std::fprintf(stderr, "bench-measure: %s\n", error.what());
        return 1;
    }
}
