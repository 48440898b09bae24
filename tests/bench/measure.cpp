// Times Prumo.exe beside a minimal Win32 window, from outside both processes: start-up
// until the window is visible and answers, a client save from the click to the success box,
// and peak working sets. Prints one labelled figure a line, then "target|" lines for
// tools/bench to gather. Exits non-zero only when a figure could not be measured.
//   bench-measure PRUMO.EXE MINIMAL.EXE STAND-IN.EXE START-UPS SAVES
// The credential bundle is the folder in PRUMO_CREDENCIAIS, which Prumo.exe reads too.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "UPrincipalLayout.h"
#include "driver.h"
#include "scratch.h"
#include "win32/text.h"

namespace {

using prumo::e2e::ControlById;
using prumo::e2e::TopLevelWindow;
using prumo::layout::IdOf;
using prumo::e2e::WindowText;

constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kMinimalClass[] = L"PrumoBenchMinimal";
constexpr wchar_t kConfirmation[] = L"Confirma\u00e7\u00e3o";
constexpr wchar_t kAddress[] = L"127.0.0.1";
constexpr double kPauseMs = 500;
constexpr double kTimeoutMs = 30000;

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

struct Save {
    double ms;  // click to success box, pause included
    SIZE_T peakWorkingSet;
};

Save TimeSave(const std::wstring& prumo)
{
    RemoveClient1Files();
    ForgetAutostart();

    Child child(prumo);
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

    const double start = NowMs();
    if (!PostMessageW(saveButton, BM_CLICK, 0, 0))
        throw Failure("cannot post the click on Salvar");
    // Here the poll sleeps 1 ms between looks: spinning would take one of this machine's two
    // CPUs from Prumo and from the OpenVPN GUI it has just started, and measured saves
    // came out slower and twice as scattered. 1 ms is small beside the 20 ms at stake.
    const double deadline = start + kTimeoutMs;
    HWND box = nullptr;
    for (;;) {
        box = TopLevelWindow(child.id(), L"#32770");
        if (box && IsWindowVisible(box))
            break;
        if (NowMs() > deadline || child.Exited())
            throw Failure("no box after the click on Salvar");
        Sleep(1);
    }
    const double shown = NowMs();
    const SIZE_T peak = child.PeakWorkingSet();

    const std::wstring caption = WindowText(box);
    if (caption != kConfirmation)
        throw Failure("the save ended with \"" + prumo::win32::Narrow(caption) + "\": " +
                      prumo::win32::Narrow(WindowText(GetDlgItem(box, 0xFFFF))));
    CheckSaved();

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (const DWORD code = child.WaitForExit())
        throw Failure("Prumo.exe ended with exit code " + std::to_string(code) + " after the save");
    return {shown - start, peak};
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
    if (argc != 6)
        throw Failure("usage: bench-measure PRUMO.EXE MINIMAL.EXE STAND-IN.EXE START-UPS SAVES");
    const std::wstring prumo = argv[1];
    const std::wstring minimal = argv[2];
    const int startUps = _wtoi(argv[4]);
    const int saves = _wtoi(argv[5]);
    if (startUps < 1 || saves < 1)
        throw Failure("START-UPS and SAVES must be positive");

    UnmanagedWindows();
    Install(argv[3]);
    ForgetAutostart();

    // Wine's first start of a program is slow: one of each, not counted.
    TimeStartUp(prumo, kFormClass);
    TimeStartUp(minimal, kMinimalClass);
    const std::size_t launchesBefore = Launches();
    TimeSave(prumo);
    ForgetAutostart();

    // Alternating which goes first, so that drift in the machine's load falls on both alike.
    std::vector<double> prumoStart, minimalStart, prumoStartPeak, minimalPeak;
    for (int run = 0; run < startUps; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool prumoTurn = (run + turn) % 2 == 0;
            const StartUp measured =
                prumoTurn ? TimeStartUp(prumo, kFormClass) : TimeStartUp(minimal, kMinimalClass);
            (prumoTurn ? prumoStart : minimalStart).push_back(measured.ms);
            Trace(prumoTurn ? "start-up Prumo.exe" : "start-up minimal", measured.ms);
            (prumoTurn ? prumoStartPeak : minimalPeak).push_back(static_cast<double>(measured.peakWorkingSet));
        }
    }

    std::vector<double> saveMs, savePeak;
    for (int run = 0; run < saves; ++run) {
        const Save measured = TimeSave(prumo);
        saveMs.push_back(measured.ms);
        Trace("save", measured.ms);
        savePeak.push_back(static_cast<double>(measured.peakWorkingSet));
    }
    ForgetAutostart();

    // OpenVPN GUI was started once per save: the stand-in records each launch, a moment after.
    const std::size_t expected = launchesBefore + static_cast<std::size_t>(saves) + 1;
    for (const double deadline = NowMs() + 10000; Launches() < expected && NowMs() < deadline;)
        Sleep(20);
    if (Launches() != expected)
        throw Failure("OpenVPN GUI was launched " + std::to_string(Launches() - launchesBefore) + " times for " +
                      std::to_string(saves + 1) + " saves");

    const double startRatio = Median(prumoStart) / Median(minimalStart);
    const double beyondPause = Median(saveMs) - kPauseMs;
    PrintMs("start-up to answering window, Prumo.exe, median:", prumoStart);
    PrintMs("start-up to answering window, minimal window, median:", minimalStart);
    std::printf("%-58s %8.3f\n", "start-up ratio, Prumo.exe / minimal window:", startRatio);
    PrintMs("client 1 save, click on Salvar to success box, median:", saveMs);
    PrintMs("client 1 save beyond the 500 ms pause, median:", saveMs, kPauseMs);
    PrintKiB("peak working set, Prumo.exe with the success box up:", savePeak);
    PrintKiB("peak working set, Prumo.exe at start-up:", prumoStartPeak);
    PrintKiB("peak working set, minimal window running:", minimalPeak);
    std::printf("%-58s %8.3f\n", "peak working set ratio, Prumo.exe saving / minimal:",
                Median(savePeak) / Median(minimalPeak));

    std::printf("target|start-up within 1.10 x the minimal window: %s (ratio %.3f)\n",
                startRatio <= 1.10 ? "PASS" : "FAIL", startRatio);
    std::printf("target|save within 20 ms beyond the 500 ms pause: %s (%.1f ms)\n",
                beyondPause <= 20 ? "PASS" : "FAIL", beyondPause);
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
