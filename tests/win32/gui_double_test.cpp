// The OpenVPN GUI double against the behaviour the launch tests rely on: started under Wine
// from a scratch installation, talked to by later instances, and read back from its log. The
// wire format of the later instances is judged by the test itself standing in as the first
// instance.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../gui_double/gui_double.h"
#include "driver.h"
#include "scratch.h"
#include "test_value.h"
#include "win32/text.h"

namespace {

using prumo::kGuiDelivered;
using prumo::kGuiFailed;
using prumo::kGuiNoAnswer;
using prumo::kGuiNotReady;
using prumo::e2e::EnvironmentChange;
using prumo::e2e::GuiEvent;
using prumo::e2e::ReadGuiDoubleLog;
using prumo::e2e::StartProcess;
using prumo::e2e::TopLevelWindow;
using prumo::e2e::WaitUntil;
using prumo::e2e::WindowText;
using prumo::testing::FromHostPath;
using prumo::testing::kGuiDoubleQuitEvent;
using prumo::testing::ScratchFolder;
using prumo::testing::TestValue;
using prumo::testing::WriteWhole;
using prumo::win32::kGuiConnect;
using prumo::win32::kGuiReconnect;
using prumo::win32::kGuiRescan;
using prumo::win32::kGuiSemaphore;
using prumo::win32::kGuiWindowClass;
using prumo::win32::Narrow;

// The control id that GetDlgItem uses to reach the text of the double's message box, read by
// FirstInstanceWithAnUnknownProfileSaysSoAndFails.
constexpr int kMessageBoxTextId = 0xFFFF;

// Bounds for waits under Wine, where starting a process alone can take a second.
constexpr DWORD kWait = 20000;
// A later instance gives up on a window that does not answer after 30 s.
constexpr DWORD kNoAnswerWait = 60000;

// An event as the tests compare it: its kind and details, TAB-separated as in the log.
std::string Body(const GuiEvent& event)
{
    // Joins kind and details with TAB: kind "copydata" with details {"connect", "b"} gives
    // "copydata\tconnect\tb", the form every expected event below is written in.
    std::string body = event.kind;
    for (const std::string& detail : event.details)
        body += "\t" + detail;
    return body;
}

constexpr wchar_t kInstallerKey[] = L"SOFTWARE\\OpenVPN";
constexpr wchar_t kGuiSettingsKey[] = L"Software\\OpenVPN-GUI";

// The file name of this test program, the double's parent when the test starts it.
std::string OwnName()
{
    // A path longer than MAX_PATH is cut at MAX_PATH, and the name is taken from what was
    // returned.
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring whole(path, length);
    // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return Narrow(whole.substr(whole.find_last_of(L'\\') + 1));
}

// Signals the quit event when the test ends and waits for every double it started, so that
// none outlives its test.
class Doubles {
public:
    // The event is named and manual-reset; if a previous test left it in existence, CreateEventW
    // opens that one and ignores the initial state, so ResetEvent is what makes it unsignaled.
    Doubles() : quit_(CreateEventW(nullptr, TRUE, FALSE, kGuiDoubleQuitEvent)) { ResetEvent(quit_); }
    ~Doubles()
    {
        // Being manual-reset, the signaled event stays set and is seen by every double waited on
        // below, not just the first.
        SetEvent(quit_);
        for (const Started& process : processes_) {
            // A double that ignores the quit event fails the test and is killed with code 99, so
            // it cannot hold the session or the window into the next test.
            if (WaitForSingleObject(process.handle, kWait) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "process " << process.id << " did not end on the quit event";
                TerminateProcess(process.handle, 99);
                WaitForSingleObject(process.handle, kWait);
            }
            CloseHandle(process.handle);
        }
        CloseHandle(quit_);
    }
    Doubles(const Doubles&) = delete;
    Doubles& operator=(const Doubles&) = delete;

    HANDLE Quit() const { return quit_; }

    DWORD Start(const std::wstring& commandLine, const std::wstring& folder,
                const std::vector<EnvironmentChange>& environment)
    {
        // The working folder is `folder`, which the double reports in its instance event.
        HANDLE process = StartProcess(commandLine, environment, nullptr, folder);
        if (!process) {
            // Start returns 0 on failure; Handle and WaitForExit find no process for that id and
            // give nullptr and nothing.
            ADD_FAILURE() << "cannot start " << Narrow(commandLine) << ": error " << GetLastError();
            return 0;
        }
        // The process id is kept with the handle because the log names processes by id, and later
        // lookups go by id.
        processes_.push_back({GetProcessId(process), process});
        return processes_.back().id;
    }

    // The exit code, or nothing when the process is still running after `timeout`.
    std::optional<DWORD> WaitForExit(DWORD id, DWORD timeout = kWait) const
    {
        // Nothing is returned for an unknown id, a process still running after `timeout`, or an
        // exit code that cannot be read; callers compare the optional directly with the expected
        // code.
        for (const Started& process : processes_) {
            DWORD code = 0;
            if (process.id == id && WaitForSingleObject(process.handle, timeout) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.handle, &code))
                return code;
        }
        return std::nullopt;
    }

    HANDLE Handle(DWORD id) const
    {
        for (const Started& process : processes_) {
            if (process.id == id)
                return process.handle;
        }
        return nullptr;
    }

private:
    struct Started {
        DWORD id;
        HANDLE handle;
    };

    HANDLE quit_;
    std::vector<Started> processes_;
};

// A scratch installation: OpenVPN\bin\openvpn-gui.exe (the double) and OpenVPN\config with
// a.ovpn; the installer's key records the installation, with no config_dir, and the user's
// profile folder is in the scratch too, with no config_dir of the account's own.
class GuiDouble : public ::testing::Test {
protected:
    // a.ovpn's bytes: a zero and a byte above 0x7F show how the bytes are read and written.
    static constexpr char kBytesA[] = "a\0\xff\n";
    // kBytesA in hex: 'a' is 61, then the zero, ff, and the newline 0a.
    static constexpr char kHexA[] = "6100ff0a";

    GuiDouble()
    {
        // Parents come before their children, user before user\OpenVPN, since CreateDirectoryW
        // makes one level at a time; results are not checked.
        for (const wchar_t* folder : {L"OpenVPN", L"OpenVPN\\bin", L"OpenVPN\\config", L"machine", L"user",
                                      L"user\\OpenVPN", L"user\\OpenVPN\\config"})
            CreateDirectoryW((scratch / folder).c_str(), nullptr);
        // Without PRUMO_GUI_DOUBLE the fixture fails but carries on, and each test then fails at
        // its first start.
        const char* built = std::getenv("PRUMO_GUI_DOUBLE");
        EXPECT_TRUE(built) << "PRUMO_GUI_DOUBLE names the built double";
        if (built) {
            // FALSE lets the copy overwrite an existing file.
            EXPECT_TRUE(CopyFileW(FromHostPath(built).c_str(), exe.c_str(), FALSE)) << GetLastError();
        }
        // sizeof(kBytesA) - 1 is 4: the literal's own terminating zero is dropped, the embedded
        // zero is kept.
        EXPECT_TRUE(WriteWhole(config + L"\\a.ovpn", std::string(kBytesA, sizeof(kBytesA) - 1)));
    }

    // Starts the double with `arguments`; its process id names it in the log.
    DWORD Start(const std::wstring& arguments, std::vector<EnvironmentChange> environment = {})
    {
        // The fixed entries go in front of the caller's; LaterInstanceFindsAFirstOneNotReady
        // relies on its own PRUMO_GUI_READY_MS coming after the std::nullopt listed here and
        // taking effect.
        environment.insert(environment.begin(), {{L"PRUMO_GUI_LOG", log},
                                                 {L"USERPROFILE", scratch / L"user"},
                                                 {L"PRUMO_GUI_READY_MS", std::nullopt},
                                                 {L"PRUMO_GUI_LIFETIME_MS", std::nullopt}});
        return doubles.Start(CommandLine(arguments), scratch.path(), environment);
    }

    std::wstring CommandLine(const std::wstring& arguments) const
    {
        // The executable path is quoted because the scratch path may hold spaces; with no
        // arguments there is no trailing space, which InstanceEvent repeats exactly.
        return L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    }

    // What the process logged, in order, without times and process ids.
    std::vector<std::string> Events(DWORD id) const
    {
        // The log is read again on each call, so the result includes everything the process logged
        // up to now.
        std::vector<std::string> events;
        for (const GuiEvent& event : ReadGuiDoubleLog(log)) {
            if (event.pid == id)
                events.push_back(Body(event));
        }
        return events;
    }

    // The first matching event is returned whole, with its ms, so tests can measure the time
    // between two events.
    std::optional<GuiEvent> Find(DWORD id, const std::string& body) const
    {
        for (const GuiEvent& event : ReadGuiDoubleLog(log)) {
            if (event.pid == id && Body(event) == body)
                return event;
        }
        return std::nullopt;
    }

    bool WaitForEvent(DWORD id, const std::string& body) const
    {
        // Polls the log until the event appears, giving up after kWait ms.
        return WaitUntil([&] { return Find(id, body).has_value(); }, std::chrono::milliseconds(kWait));
    }

    std::string InstanceEvent(const std::wstring& arguments) const
    {
        // The first line a double logs: its command line, working folder, its parent's file name
        // and id; the parent is this test program since it starts each double.
        return "instance\t" + Narrow(CommandLine(arguments)) + "\t" + Narrow(scratch.path()) + "\t" + OwnName() + "\t" +
               std::to_string(GetCurrentProcessId());
    }

    // A first instance asked to connect `profile`, once it started it.
    DWORD StartReady(const std::wstring& profile, const std::string& startedEvent)
    {
        const DWORD first = Start(L"--connect " + profile);
        // EXPECT rather than ASSERT, so the id is returned anyway and the double is still waited
        // for when Doubles ends.
        EXPECT_TRUE(WaitForEvent(first, startedEvent)) << "first instance not ready with " << Narrow(profile);
        return first;
    }

    // A later instance: what it may log is its start and its exit code, nothing else.
    void ExpectPassedOn(const std::wstring& arguments, DWORD exitCode, DWORD timeout = kWait)
    {
        // Exactly two events may appear for a later instance; any handling of the request must
        // show up in the first instance's log instead.
        const DWORD later = Start(arguments);
        EXPECT_EQ(exitCode, doubles.WaitForExit(later, timeout));
        EXPECT_EQ((std::vector<std::string>{InstanceEvent(arguments), "exit\t" + std::to_string(exitCode)}),
                  Events(later));
    }

    struct Step {
        const char* what;
        // Each pair is a path and its new bytes; std::nullopt deletes the file.
        std::vector<std::pair<std::wstring, std::optional<std::string>>> files;  // written (nothing: deleted) first
        std::wstring arguments;                                                  // of a later instance
        DWORD exitCode;
        std::vector<std::string> events;  // what the running instance logs for it
    };

    // Files are changed before the count is taken, and the count before the later instance starts,
    // so only what the later instance caused is compared.
    void Run(DWORD first, const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            for (const auto& [path, bytes] : step.files) {
                if (bytes)
                    ASSERT_TRUE(WriteWhole(path, *bytes));
                else
                    ASSERT_TRUE(DeleteFileW(path.c_str()));
            }
            const std::size_t before = Events(first).size();
            ExpectPassedOn(step.arguments, step.exitCode);
            // The later instance ends only once the running one handled its message.
            std::vector<std::string> events = Events(first);
            // Drops the events logged before this step, leaving the first instance's reaction to
            // this later instance only.
            events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
            EXPECT_EQ(step.events, events);
        }
    }

    // scratch comes first because every path member below is built from it.
    ScratchFolder scratch;
    const std::wstring exe = scratch / L"OpenVPN\\bin\\openvpn-gui.exe";
    const std::wstring config = scratch / L"OpenVPN\\config";
    const std::wstring machineConfig = scratch / L"machine";
    const std::wstring userConfig = scratch / L"user\\OpenVPN\\config";
    const std::wstring log = scratch / L"gui.log";
    // The installer key's default value points at the scratch OpenVPN folder as the installation.
    TestValue installerRoot{HKEY_LOCAL_MACHINE, kInstallerKey, L"", scratch / L"OpenVPN"};
    // std::nullopt here and on the next line means no config_dir value, so the default folders
    // apply unless a test sets one.
    TestValue noMachineConfigDir{HKEY_LOCAL_MACHINE, kInstallerKey, L"config_dir", std::nullopt};
    TestValue noAccountConfigDir{HKEY_CURRENT_USER, kGuiSettingsKey, L"config_dir", std::nullopt};
    // Declared last, so it is destroyed first: every double has ended before the registry values
    // and the scratch folder are torn down.
    Doubles doubles;
};

TEST_F(GuiDouble, CarriesTheVersionOfTheGuiItFollows)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_NE(0u, size);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG puts 11 in the high word and 64 in the low one, i.e. 11.64, matching the
    // FileVersion string read below.
    EXPECT_EQ(MAKELONG(64, 11), static_cast<LONG>(fixed->dwFileVersionMS));
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(64, 11), static_cast<LONG>(fixed->dwProductVersionMS));
    EXPECT_EQ(0u, fixed->dwProductVersionLS);
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text),
                               &length));
    EXPECT_STREQ(L"11.64.0.0", text);
}

TEST_F(GuiDouble, FirstInstanceBecomesReadyThenStartsItsProfile)
{
    // The profile is started with a.ovpn's bytes, shown as kHexA.
    const DWORD first = StartReady(L"a", std::string("started\ta.ovpn\t") + kHexA);
    EXPECT_EQ((std::vector<std::string>{InstanceEvent(L"--connect a"), "scan\t1", "ready",
                                        std::string("started\ta.ovpn\t") + kHexA}),
              Events(first));
    const std::optional<GuiEvent> started = Find(first, InstanceEvent(L"--connect a"));
    const std::optional<GuiEvent> ready = Find(first, "ready");
    ASSERT_TRUE(started && ready);
    // Start clears PRUMO_GUI_READY_MS, so this checks the double's default delay of at least 500
    // ms from start to ready.
    EXPECT_GE(ready->ms - started->ms, 500u) << "ready sooner than the default delay";

    HWND window = FindWindowW(kGuiWindowClass, nullptr);
    ASSERT_NE(nullptr, window);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(first, owner);
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(window, GA_PARENT)) << "a message-only window";
    // TopLevelWindow with no class must find nothing: the only window is message-only, no visible
    // top-level one.
    EXPECT_EQ(nullptr, TopLevelWindow(first, nullptr)) << "the double shows a window";
}

TEST_F(GuiDouble, RunningInstanceTakesTheRequestsOfLaterOnes)
{
    const DWORD first = StartReady(L"a", std::string("started\ta.ovpn\t") + kHexA);
    const std::wstring fullPathB = config + L"\\b.ovpn";
    // Hex in the started events is the file's bytes: "b1" is 6231, "b2\r\n" is 62320d0a, "c\xff"
    // is 63ff. The second rescan counts 4: a, b and c kept although c was deleted, plus d.
    Run(first,
        {
            {"a profile written after the start is unknown", {{fullPathB, "b1"}}, L"--connect b", kGuiDelivered,
             {"copydata\tconnect\tb", "ignored\tb"}},
            {"a rescan finds it", {{config + L"\\c.ovpn", "c\xff"}}, L"--command rescan", kGuiDelivered,
             {"copydata\trescan\t", "scan\t3"}},
            {"connect by name without extension, in any case", {}, L"--connect B", kGuiDelivered,
             {"copydata\tconnect\tB", "started\tb.ovpn\t6231"}},
            {"connect of a started profile does nothing", {}, L"--command connect A.OVPN", kGuiDelivered,
             {"copydata\tconnect\tA.OVPN"}},
            {"reconnect restarts with the bytes of now", {{fullPathB, "b2\r\n"}}, L"--command reconnect b.ovpn",
             kGuiDelivered,
             {"copydata\treconnect\tb.ovpn", "restarted\tb.ovpn\t62320d0a"}},
            {"reconnect of a known profile not started starts it", {}, L"--command reconnect c", kGuiDelivered,
             {"copydata\treconnect\tc", "started\tc.ovpn\t63ff"}},
            {"a full path never matches", {}, L"--command reconnect \"" + fullPathB + L"\"", kGuiDelivered,
             {"copydata\treconnect\t" + Narrow(fullPathB), "ignored\t" + Narrow(fullPathB)}},
            {"a rescan adds and never removes", {{config + L"\\c.ovpn", std::nullopt}, {config + L"\\d.ovpn", "d"}},
             L"--command rescan", kGuiDelivered, {"copydata\trescan\t", "scan\t4"}},
            {"without a request nothing is sent", {}, L"", kGuiDelivered, {}},
        });

    // A message of a kind the program does not know is logged and ignored.
    HWND window = FindWindowW(kGuiWindowClass, nullptr);
    // After Run the first instance is still running and owns the window.
    ASSERT_NE(nullptr, window);
    std::wstring text = L"x";
    // dwData WM_APP + 99 is a code the double does not know; cbData counts the terminating zero,
    // (1 + 1) * 2 = 4 bytes.
    COPYDATASTRUCT data{WM_APP + 99, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), text.data()};
    DWORD_PTR result = 0;
    const std::size_t before = Events(first).size();
    // SendMessageTimeoutW returns only once the window handled the message, so the events are in
    // the log when it is read next.
    ASSERT_NE(0, SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kWait,
                                     &result));
    std::vector<std::string> events = Events(first);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ((std::vector<std::string>{"copydata\tunknown\tx", "ignored\tx\tUnknown WM_COPYDATA message ignored"}),
              events);
}

TEST_F(GuiDouble, ScansTheInstallationAndTheUserFolders)
{
    // Of these, only UPPER.OVPN counts: notes.txt and a.ovpn.bak have other extensions, and
    // dir.ovpn is a folder.
    ASSERT_TRUE(WriteWhole(config + L"\\UPPER.OVPN", "U"));
    ASSERT_TRUE(WriteWhole(config + L"\\notes.txt", "n"));
    ASSERT_TRUE(WriteWhole(config + L"\\a.ovpn.bak", "k"));
    ASSERT_TRUE(CreateDirectoryW((config + L"\\dir.ovpn").c_str(), nullptr));
    // machine has no config_dir pointing at it, so m.ovpn is not scanned; u.ovpn is in the user's
    // default folder and is.
    ASSERT_TRUE(WriteWhole(machineConfig + L"\\m.ovpn", "m"));
    ASSERT_TRUE(WriteWhole(userConfig + L"\\u.ovpn", "u"));

    // 75 is the hex of "u".
    const DWORD first = StartReady(L"u", "started\tu.ovpn\t75");
    // Three profiles: a.ovpn, UPPER.OVPN and u.ovpn.
    EXPECT_TRUE(Find(first, "scan\t3")) << "a.ovpn, UPPER.OVPN and u.ovpn";
    Run(first, {
                   {"named as on disk", {}, L"--connect upper", kGuiDelivered,
                    {"copydata\tconnect\tupper", "started\tUPPER.OVPN\t55"}},
                   {"another folder", {}, L"--connect m", kGuiDelivered, {"copydata\tconnect\tm", "ignored\tm"}},
                   {"not a profile", {}, L"--connect notes.txt", kGuiDelivered,
                    {"copydata\tconnect\tnotes.txt", "ignored\tnotes.txt"}},
                   {"a folder", {}, L"--connect dir", kGuiDelivered, {"copydata\tconnect\tdir", "ignored\tdir"}},
                   {"another extension", {}, L"--connect a.ovpn.bak", kGuiDelivered,
                    {"copydata\tconnect\ta.ovpn.bak", "ignored\ta.ovpn.bak"}},
               });
}

// config_dir under the installer's key, or under the account's own settings, takes the place
// of the folder it stands for, as in the real program: a profile left there is not listed.
TEST_F(GuiDouble, ConfigDirValuesTakeThePlaceOfTheirFolders)
{
    ASSERT_TRUE(WriteWhole(machineConfig + L"\\m.ovpn", "m"));
    ASSERT_TRUE(WriteWhole(userConfig + L"\\u.ovpn", "u"));
    ASSERT_TRUE(CreateDirectoryW((scratch / L"account").c_str(), nullptr));
    ASSERT_TRUE(WriteWhole(scratch / L"account\\v.ovpn", "v"));
    // These local values replace the fixture's absent config_dir values for this test only.
    const TestValue machineDir{HKEY_LOCAL_MACHINE, kInstallerKey, L"config_dir", machineConfig};
    const TestValue accountDir{HKEY_CURRENT_USER, kGuiSettingsKey, L"config_dir", L"%USERPROFILE%\\..\\account"};

    const DWORD first = StartReady(L"m", "started\tm.ovpn\t6d");
    // Two profiles: the config_dir folders replace the installation's config and the user's
    // default folder, so a.ovpn and u.ovpn drop out.
    EXPECT_TRUE(Find(first, "scan\t2")) << "m.ovpn and v.ovpn";
    Run(first, {
                   {"the account's config_dir, expanded", {}, L"--connect v", kGuiDelivered,
                    {"copydata\tconnect\tv", "started\tv.ovpn\t76"}},
                   {"the installation's config", {}, L"--connect a", kGuiDelivered,
                    {"copydata\tconnect\ta", "ignored\ta"}},
                   {"the account's default folder", {}, L"--connect u", kGuiDelivered,
                    {"copydata\tconnect\tu", "ignored\tu"}},
               });
}

TEST_F(GuiDouble, CommandWithoutARunningInstanceFails)
{
    // Each command, with no first instance to receive it, must end with kGuiFailed and leave no
    // window of the GUI's class.
    for (const wchar_t* arguments : {L"--command rescan", L"--command connect a", L"--command reconnect a"}) {
        SCOPED_TRACE(Narrow(arguments));
        // Ending at all shows no box waited for an answer.
        ExpectPassedOn(arguments, kGuiFailed);
        EXPECT_EQ(nullptr, FindWindowW(kGuiWindowClass, nullptr));
    }
    // It gave the session back: the next one is a first instance.
    StartReady(L"a", std::string("started\ta.ovpn\t") + kHexA);
}

TEST_F(GuiDouble, LaterInstanceFindsAFirstOneNotReady)
{
    // "never" keeps the first instance from becoming ready; waiting for its scan makes sure it
    // holds the session before the later ones start.
    const DWORD first = Start(L"--connect a", {{L"PRUMO_GUI_READY_MS", L"never"}});
    ASSERT_TRUE(WaitForEvent(first, "scan\t1"));
    ExpectPassedOn(L"--connect a", kGuiNotReady);
    ExpectPassedOn(L"--command rescan", kGuiNotReady);
    // With no request there is nothing to send, so even an unready first instance gives
    // kGuiDelivered.
    ExpectPassedOn(L"", kGuiDelivered);
    // The window appears only once the instance is ready, so none exists yet.
    EXPECT_EQ(nullptr, FindWindowW(kGuiWindowClass, nullptr));
    SetEvent(doubles.Quit());
    EXPECT_EQ(0u, doubles.WaitForExit(first));
    // No "ready" or "started" event: the instance scanned, then waited until the quit event.
    EXPECT_EQ((std::vector<std::string>{InstanceEvent(L"--connect a"), "scan\t1", "exit\t0"}), Events(first));
}

TEST_F(GuiDouble, ReadyAfterTheDelayAsked)
{
    // A 3000 ms delay leaves time for a later instance to meet the first one before it is ready.
    const DWORD first = Start(L"--connect a", {{L"PRUMO_GUI_READY_MS", L"3000"}});
    ASSERT_TRUE(WaitForEvent(first, "scan\t1"));
    ExpectPassedOn(L"--command rescan", kGuiNotReady);
    ASSERT_TRUE(WaitForEvent(first, "ready"));
    // The delay is measured from the scan, not from the instance event.
    EXPECT_GE(Find(first, "ready")->ms - Find(first, "scan\t1")->ms, 3000u);
    ExpectPassedOn(L"--command rescan", kGuiDelivered);
}

TEST_F(GuiDouble, FirstInstanceWithAnUnknownProfileSaysSoAndFails)
{
    const std::wstring fullPathA = config + L"\\a.ovpn";
    // The second profile is a quoted full path; the box shows it without quotes, as `shown` holds.
    for (const std::wstring& profile : {std::wstring(L"missing"), L"\"" + fullPathA + L"\""}) {
        const std::wstring shown = profile == L"missing" ? profile : fullPathA;
        SCOPED_TRACE(Narrow(shown));
        const std::wstring text = L"Cannot find requested config to autostart: " + shown;
        const DWORD first = Start(L"--connect " + profile);
        HWND box = nullptr;
        // The box's window class, #32770, is the dialog class; TopLevelWindow finds it among the
        // process's windows.
        ASSERT_TRUE(WaitUntil([&] { return (box = TopLevelWindow(first, L"#32770")) != nullptr; },
                              std::chrono::milliseconds(kWait)));
        wchar_t caption[64] = L"";
        GetWindowTextW(box, caption, 64);
        EXPECT_STREQ(L"OpenVPN GUI", caption);
        EXPECT_EQ(text, WindowText(GetDlgItem(box, kMessageBoxTextId)));
        // A zero timeout returns WAIT_TIMEOUT while the process still runs: the box must hold it
        // open.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(doubles.Handle(first), 0)) << "ended before the box was closed";
        // Clicking OK closes the box; the instance then ends with exit code 1.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(1u, doubles.WaitForExit(first));
        EXPECT_EQ((std::vector<std::string>{InstanceEvent(L"--connect " + profile), "scan\t1", "box\t" + Narrow(text),
                                            "exit\t1"}),
                  Events(first));
    }
}

TEST_F(GuiDouble, QuitEventEndsTheBoxToo)
{
    // An unknown profile makes the box appear; the quit event must end the process with code 1
    // while it is still shown.
    const DWORD first = Start(L"--connect missing");
    ASSERT_TRUE(
        WaitUntil([&] { return TopLevelWindow(first, L"#32770") != nullptr; }, std::chrono::milliseconds(kWait)));
    SetEvent(doubles.Quit());
    EXPECT_EQ(1u, doubles.WaitForExit(first));
}

TEST_F(GuiDouble, RunningInstanceEndsAndGivesTheSessionBack)
{
    struct Row {
        const char* what;
        std::vector<EnvironmentChange> environment;
        void (*end)(HANDLE quit);
    };
    // Three ways to end a first instance; each must exit with 0 and free the session for the next
    // one.
    const Row rows[] = {
        {"quit event", {}, [](HANDLE quit) { SetEvent(quit); }},
        {"lifetime", {{L"PRUMO_GUI_LIFETIME_MS", L"4000"}}, [](HANDLE) {}},
        {"window closed", {}, [](HANDLE) { PostMessageW(FindWindowW(kGuiWindowClass, nullptr), WM_CLOSE, 0, 0); }},
    };
    const std::string startedA = std::string("started\ta.ovpn\t") + kHexA;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DWORD first = Start(L"--connect a", row.environment);
        ASSERT_TRUE(WaitForEvent(first, startedA));
        row.end(doubles.Quit());
        EXPECT_EQ(0u, doubles.WaitForExit(first));
        const std::vector<std::string> events = Events(first);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ("exit\t0", events.back());
        // The quit event is manual-reset and stays signaled, so it must be reset before the next
        // instance starts or that one would end at once.
        ResetEvent(doubles.Quit());
        const DWORD next = Start(L"--connect a");
        EXPECT_TRUE(WaitForEvent(next, startedA)) << "the next instance is not a first one";
        // Ends the second instance the same way and resets again before the next row.
        SetEvent(doubles.Quit());
        EXPECT_EQ(0u, doubles.WaitForExit(next));
        ResetEvent(doubles.Quit());
    }
}

// The test itself as the running instance: holds the session and owns the window, and keeps
// what later instances send it.
class FakeRunningInstance {
public:
    struct Received {
        ULONG_PTR code;
        DWORD size;
        std::vector<wchar_t> data;
    };

    // A single-count semaphore; taking its count with a zero wait holds the session. If a double
    // created the name first, CreateSemaphoreW opens that one, its initial count is ignored, and
    // the wait times out.
    FakeRunningInstance() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, kGuiSemaphore))
    {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore_, 0)) << "another instance holds the session";
    }
    ~FakeRunningInstance()
    {
        // The window goes before the count is given back, so a later instance that gets the
        // session finds no window of the class.
        if (window_)
            DestroyWindow(window_);
        ReleaseSemaphore(semaphore_, 1, nullptr);
        CloseHandle(semaphore_);
    }
    FakeRunningInstance(const FakeRunningInstance&) = delete;
    FakeRunningInstance& operator=(const FakeRunningInstance&) = delete;

    static HWND CreateWindowOfClass(void* owner)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kGuiWindowClass;
        // A second registration of the same class fails and its result is ignored; the class from
        // the first call is used, which lets both FakeRunningInstance and SilentWindow call this.
        RegisterClassW(&windowClass);
        // `owner` is passed as the create parameter, which WindowProc stores at WM_NCCREATE.
        return CreateWindowExW(0, kGuiWindowClass, kGuiWindowClass, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, windowClass.hInstance, owner);
    }

    void Open() { window_ = CreateWindowOfClass(this); }

    // Waits for the process while answering messages; its exit code.
    std::optional<DWORD> Serve(HANDLE process, DWORD timeout = kWait)
    {
        // One deadline across all waits, so pumping messages does not extend the timeout.
        const ULONGLONG deadline = GetTickCount64() + timeout;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return std::nullopt;
            const DWORD woke =
                MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0) {
                DWORD code = 0;
                GetExitCodeProcess(process, &code);
                return code;
            }
            MSG message;
            // Pumping lets messages sent by the later instance reach WindowProc; without it, the
            // later instance would get no answer.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
    }

    std::vector<Received> received;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages that come before WM_NCCREATE find no pointer stored yet, which is why `self` is
        // checked below.
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<FakeRunningInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // SilentWindow's window has a null owner, so a WM_COPYDATA it ever handles goes to
        // DefWindowProcW.
        if (message == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* begin = static_cast<const wchar_t*>(data->lpData);
            // The size is divided into wchar_t units: "x" with its zero is 4 bytes, giving 2
            // characters; a null lpData is kept as empty.
            self->received.push_back({data->dwData, data->cbData,
                                      begin ? std::vector<wchar_t>(begin, begin + data->cbData / sizeof(wchar_t))
                                            : std::vector<wchar_t>{}});
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HANDLE semaphore_;
    HWND window_ = nullptr;
};

TEST_F(GuiDouble, LaterInstanceSendsOneMessageInTheGuisFormat)
{
    struct Row {
        std::wstring arguments;
        std::optional<ULONG_PTR> code;  // nothing: no message at all
        std::wstring text;
    };
    const Row rows[] = {
        {L"--connect cliente7", kGuiConnect, L"cliente7"},
        {L"--command connect cliente7.ovpn", kGuiConnect, L"cliente7.ovpn"},
        {L"--command reconnect \"perfil \u00e7\u00e3o \U0001F511\"", kGuiReconnect, L"perfil \u00e7\u00e3o \U0001F511"},
        {L"--command rescan", kGuiRescan, L""},
        {L"", std::nullopt, L""},
    };
    FakeRunningInstance running;
    // The session and the window are held before any later instance starts, so each one finds this
    // test as the first instance.
    running.Open();
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.arguments));
        running.received.clear();
        const DWORD later = Start(row.arguments);
        // Serving while waiting is what lets the later instance's message be delivered; it then
        // ends with kGuiDelivered.
        EXPECT_EQ(kGuiDelivered, running.Serve(doubles.Handle(later)));
        if (!row.code) {
            EXPECT_TRUE(running.received.empty());
            continue;
        }
        ASSERT_EQ(1u, running.received.size());
        const FakeRunningInstance::Received& got = running.received.front();
        EXPECT_EQ(*row.code, got.code);
        // The text with its terminating zero, counted in the size.
        std::vector<wchar_t> expected(row.text.begin(), row.text.end());
        expected.push_back(L'\0');
        EXPECT_EQ(expected.size() * sizeof(wchar_t), got.size);
        EXPECT_EQ(expected, got.data);
    }
}

// A window of the GUI's class on a thread that does not look at its messages until the end.
class SilentWindow {
public:
    SilentWindow()
    {
        // release_ and created_ are set by their member initializers before this body runs, so
        // Main can use them at once.
        thread_ = CreateThread(nullptr, 0, Main, this, 0, nullptr);
        // The constructor returns only after the window exists, so Window() is not null when tests
        // read it.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created_, kWait));
    }
    ~SilentWindow()
    {
        // Setting release_ lets Main end before the thread is waited for.
        SetEvent(release_);
        WaitForSingleObject(thread_, kWait);
        CloseHandle(thread_);
        CloseHandle(created_);
        CloseHandle(release_);
    }
    SilentWindow(const SilentWindow&) = delete;
    SilentWindow& operator=(const SilentWindow&) = delete;

    HWND Window() const { return window_; }

private:
    static DWORD WINAPI Main(void* parameter)
    {
        auto* self = static_cast<SilentWindow*>(parameter);
        self->window_ = FakeRunningInstance::CreateWindowOfClass(nullptr);
        SetEvent(self->created_);
        // The thread does not pump messages while it waits, for up to 2 * kNoAnswerWait = 120000
        // ms, longer than a later instance's 30 s wait.
        WaitForSingleObject(self->release_, 2 * kNoAnswerWait);
        // The window is destroyed on the thread that created it.
        DestroyWindow(self->window_);
        return 0;
    }

    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(GuiDouble, LaterInstanceGivesUpOnAWindowThatDoesNotAnswer)
{
    // Not opened: it only holds the session, so the window a later instance finds is the silent
    // one.
    FakeRunningInstance running;
    SilentWindow silent;
    ASSERT_NE(nullptr, silent.Window());
    // kNoAnswerWait, 60 s, gives the later instance's 30 s give-up time to pass before the exit
    // code is checked.
    ExpectPassedOn(L"--connect a", kGuiNoAnswer, kNoAnswerWait);
}

}  // namespace
