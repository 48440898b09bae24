// Prumo.exe as its user sees it: started as a program, driven from outside through its
// window, and judged by what it shows and what it leaves on the machine. The tests own the
// default installation, C:\Program Files\OpenVPN, while they run: whatever was there is
// moved aside and put back at the end, with the Run value they overwrite.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "../gui_double/gui_double.h"
#include "driver.h"
#include "firewall_rules_file.h"
#include "scratch.h"
#include "setup/changes/change_kinds.h"
#include "setup/changes/file_set.h"
#include "setup/changes/handoff.h"
#include "setup/changes/server_port.h"
#include "setup/commands/unattended.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "standin_service.h"
#include "test_pki.h"
#include "test_value.h"
#include "win32/handles.h"
#include "win32/text.h"
#include "window/layout_scale.h"
#include "window/palette.h"

namespace prumo::e2e {
namespace {

using namespace std::chrono_literals;
using prumo::testing::FromHostPath;
using prumo::testing::kGuiDoubleQuitEvent;
using prumo::testing::Names;
using prumo::testing::ReadWhole;
using prumo::testing::ScratchFolder;
using prumo::testing::TestValue;
using prumo::testing::WriteWhole;
using prumo::win32::kGuiSemaphore;

const std::wstring& kRoot = kDefaultRoot;
const std::wstring& kExecutable = kDefaultExecutable;
const std::wstring& kConfig = kDefaultConfig;
const std::wstring kSavedRoot = L"C:\\Program Files\\OpenVPN.e2e-saved";

const std::wstring kSavedStateKey = L"Software\\Prumo e2e saved state";
const std::wstring kPrumoX11 = WineX11SettingsKey(L"Prumo.exe");

const std::wstring kFillEverything = L"Informe todos os dados!";
const std::wstring kWrongExecutable = L"Nome do execut\u00e1vel est\u00e1 incorreto!";
const std::wstring kBadPort = L"Porta inv\u00e1lida!";
const std::wstring kBadAddress = L"Endere\u00e7o do servidor inv\u00e1lido!";
const std::wstring kMissingExecutable = L"Execut\u00e1vel do OpenVPN GUI n\u00e3o encontrado!";
const std::wstring kSaved = L"Configura\u00e7\u00f5es aplicadas com sucesso!";
const std::wstring kAttention = L"Aten\u00e7\u00e3o";
const std::wstring kConfirmation = L"Confirma\u00e7\u00e3o";

// A point of the option group that no option covers: below the third row.
constexpr POINT kGroupBackground{250, 95};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring HostPath(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value ? FromHostPath(value) : std::wstring();
}

void Restore(const std::wstring& key, const std::wstring& name, const std::optional<std::wstring>& value)
{
    if (value)
        WriteUserString(key, name, *value);
    else
        DeleteUserValue(key, name);
}

// Takes the default installation, the Run value and Prumo's Wine window settings for the
// run, and gives them back. What it saves outlives a crash: the next run finds it and
// restores from it.
class MachineState : public ::testing::Environment {
public:
    static bool owned;

    void SetUp() override
    {
        if (Exists(kRoot + L"\\" + kInstallationMarker))
            ScratchFolder::Remove(kRoot);  // left by a run that was cut short
        if (Exists(kRoot)) {
            ASSERT_FALSE(Exists(kSavedRoot)) << "both " << prumo::win32::Narrow(kRoot) << " and " << prumo::win32::Narrow(kSavedRoot) << " exist";
            ASSERT_TRUE(MoveFileW(kRoot.c_str(), kSavedRoot.c_str())) << GetLastError();
        }
        if (!ReadUserString(kSavedStateKey, L"taken")) {
            Save(kRunKey, kRunValue, L"run");
            Save(kPrumoX11, L"Managed", L"managed");
            ASSERT_TRUE(WriteUserString(kSavedStateKey, L"taken", L"1"));
        }
        // Wine draws the title bar itself, so screenshots show it with or without a window manager.
        ASSERT_TRUE(WriteUserString(kPrumoX11, L"Managed", L"N"));
        owned = true;
    }

    void TearDown() override
    {
        if (!owned)
            return;
        // An OpenVPN GUI double still running keeps its program file: all end first, and the
        // installation goes whole, so that no unmarked remains pass for a real one next time.
        // The event stays open, signalled, meanwhile: a double a last save started is still
        // starting under Wine, and would otherwise make a new, unsignalled one.
        HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, kGuiDoubleQuitEvent);
        if (quit)
            SetEvent(quit);
        EXPECT_TRUE(WaitUntil(
            [] {
                ScratchFolder::Remove(kRoot);
                return !Exists(kRoot);
            },
            15s))
            << "the tests' installation could not be removed";
        if (quit)
            CloseHandle(quit);
        if (Exists(kSavedRoot)) {
            EXPECT_TRUE(MoveFileW(kSavedRoot.c_str(), kRoot.c_str())) << GetLastError();
        }
        Restore(kRunKey, kRunValue, ReadUserString(kSavedStateKey, L"run"));
        Restore(kPrumoX11, L"Managed", ReadUserString(kSavedStateKey, L"managed"));
        RegDeleteTreeW(HKEY_CURRENT_USER, kSavedStateKey.c_str());
    }

private:
    static void Save(const std::wstring& key, const std::wstring& name, const std::wstring& as)
    {
        if (const auto value = ReadUserString(key, name))
            WriteUserString(kSavedStateKey, as, *value);
    }
};

bool MachineState::owned = false;
const auto* const kMachineState = ::testing::AddGlobalTestEnvironment(new MachineState);

// The bytes of bundle item `item`: the tests' good PKI's file (test_pki.h), after bytes a
// text-mode copy would alter, which the checks of a save pass over as they pass over a
// certificate's text dump.
std::string ItemBytes(int item)
{
    std::string bytes = "item " + std::to_string(item) + "\r\n";
    bytes += std::string("\0\x01\x7f\xfe\xff\n\r", 7);
    return bytes + "\n" + prumo::testing::GoodItem(item);
}

// A credential bundle folder holding the items given.
class Bundle {
public:
    explicit Bundle(std::initializer_list<int> items = {})
    {
        for (int item : items)
            Add(item);
    }
    static std::unique_ptr<Bundle> Complete() { return AllBut(0); }
    static std::unique_ptr<Bundle> AllBut(int missing)
    {
        auto bundle = std::make_unique<Bundle>();
        for (int item = 1; item <= 24; ++item) {
            if (item != missing)
                bundle->Add(item);
        }
        return bundle;
    }
    void Add(int item) { ASSERT_TRUE(WriteWhole(folder_ / (std::to_wstring(item) + L".pem"), ItemBytes(item))); }
    const std::wstring& path() const { return folder_.path(); }

private:
    ScratchFolder folder_;
};

std::optional<std::wstring> RunValue() { return ReadUserString(kRunKey, kRunValue); }

std::set<std::wstring> ConfigNames()
{
    const std::vector<std::wstring> names = Names(kConfig);
    return {names.begin(), names.end()};
}

struct Saved;

class E2e : public ::testing::Test {
protected:
    // Everything a finished save leaves: the files, the Run value, and OpenVPN GUI started
    // once with the profile, which it read as written.
    void ExpectSavedAs(const Saved& saved) const;

    void SetUp() override
    {
        ASSERT_TRUE(MachineState::owned) << "the default installation could not be taken for the tests";
        ASSERT_FALSE(HostPath("PRUMO_EXE").empty()) << "PRUMO_EXE names Prumo.exe";
        ASSERT_FALSE(HostPath("PRUMO_STANDIN").empty()) << "PRUMO_STANDIN names the stand-in openvpn-gui.exe";
        ASSERT_FALSE(HostPath("PRUMO_GUI_DOUBLE").empty()) << "PRUMO_GUI_DOUBLE names the OpenVPN GUI double";
        quit_ = CreateEventW(nullptr, TRUE, FALSE, kGuiDoubleQuitEvent);
        ASSERT_TRUE(quit_);
        ASSERT_NO_FATAL_FAILURE(Install());
        DeleteUserValue(kRunKey, kRunValue);
    }

    void TearDown() override
    {
        if (quit_) {
            // Left signalled: a double Prumo started just before it ended ends as it starts.
            EndDoubles(false);
            CloseHandle(quit_);
        }
        DeleteUserValue(kRunKey, L"OpenVPN-GUI");
    }

    // A fresh installation: the OpenVPN GUI double as OpenVPN GUI and an empty config folder.
    // The double keeps the real program's single-instance rules and records each profile it
    // starts, with the bytes it read.
    void Install()
    {
        // A double still running keeps its program file: they end first, and the laying out
        // waits for the last to go.
        if (quit_)
            EndDoubles(false);
        // A double that is ending may still hold its log for its last line.
        EXPECT_TRUE(WaitUntil(
            [&] {
                DeleteFileW(log_.c_str());
                return !Exists(log_);
            },
            15s))
            << "the OpenVPN GUI double's log could not be removed";
        ASSERT_TRUE(InstallDefault(HostPath("PRUMO_GUI_DOUBLE"), "Made by Prumo's end-to-end tests; removed when they end.\r\n"))
            << GetLastError();
        if (quit_)
            ResetEvent(quit_);
    }

    void Start(const std::wstring& bundle)
    {
        app_ = std::make_unique<PrumoApp>(StartOptions{
            HostPath("PRUMO_EXE"),
            work_.path(),
            Environment(bundle),
        });
        ASSERT_TRUE(app_->Started()) << "CreateProcess failed: " << app_->StartError();
        ASSERT_TRUE(app_->WaitForWindow()) << "the window did not appear";
    }

    PrumoApp& app() { return *app_; }

    // What Prumo runs with: the bundle, a quiet stand-in, and what a test adds.
    std::vector<EnvironmentChange> Environment(const std::wstring& bundle) const
    {
        std::vector<EnvironmentChange> environment{
            {L"PRUMO_CREDENCIAIS", bundle}, {L"PRUMO_STANDIN_QUIET", L"1"}, {L"PRUMO_FIREWALL_RULES", firewallRules_}};
        environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
        return environment;
    }

    // Clicks Salvar and reads the box it opens.
    MessageBoxView SaveAndReadBox()
    {
        app().PostClick("SpeedButton2");
        const std::optional<MessageBoxView> box = app().WaitForMessageBox();
        EXPECT_TRUE(box) << "no message box after Salvar";
        return box.value_or(MessageBoxView{});
    }

    void ExpectClosedCleanly()
    {
        const std::optional<DWORD> code = app().WaitForExit();
        ASSERT_TRUE(code) << "the process did not end";
        EXPECT_EQ(0u, *code);
    }

    void ExpectNothingWritten()
    {
        EXPECT_TRUE(ConfigNames().empty());
        EXPECT_FALSE(RunValue()) << prumo::win32::Narrow(RunValue().value_or(L""));
        EXPECT_TRUE(Launches().empty());
    }

    // Posts a key and waits for the focus to land on `expected` and the key to be handled.
    void PressExpectingFocus(WORD key, const char* expected)
    {
        app().PostKey(key);
        const bool landed = WaitUntil([&] { return PrumoApp::NameOf(app().Focus()) == expected; }, 5s);
        // The focus moves before the key's handling ends; a round trip waits for the rest.
        EXPECT_TRUE(app().Responding());
        EXPECT_TRUE(landed) << "key " << key << ": the focus is on \"" << PrumoApp::NameOf(app().Focus())
                            << "\", not \"" << expected << "\"";
    }

    std::vector<EnvironmentChange> DoubleEnvironment(const std::wstring& readyMs) const
    {
        return {{L"PRUMO_GUI_LOG", log_}, {L"PRUMO_GUI_READY_MS", readyMs}};
    }

    // Ends every double and waits until the session is free again; with `again`, doubles
    // may be started afterwards.
    void EndDoubles(bool again = true)
    {
        SetEvent(quit_);
        EXPECT_TRUE(WaitUntil(
            [] {
                HANDLE semaphore = OpenSemaphoreW(SYNCHRONIZE, FALSE, kGuiSemaphore);
                if (semaphore)
                    CloseHandle(semaphore);
                return semaphore == nullptr;
            },
            15s))
            << "a double kept the session";
        if (again)
            ResetEvent(quit_);
    }

    // A first instance started by the test, as the log-on would start it; waits until ready.
    void StartRunningGui(const std::wstring& readyMs = L"300", bool waitReady = true)
    {
        const std::size_t before = Events().size();
        HANDLE process = StartProcess(L"\"" + kExecutable + L"\"", DoubleEnvironment(readyMs));
        ASSERT_TRUE(process) << GetLastError();
        CloseHandle(process);
        if (waitReady) {
            ASSERT_TRUE(WaitUntil([&] { return Has(Events(), before, "ready", ""); }, 15s)) << "the GUI never got ready";
        } else {
            ASSERT_TRUE(WaitUntil([&] { return Has(Events(), before, "instance", ""); }, 15s));
        }
    }

    // The command lines OpenVPN GUI was started with, split as a program splits them.
    std::vector<std::vector<std::wstring>> Launches() const
    {
        std::vector<std::vector<std::wstring>> launches;
        for (const GuiEvent& event : Events()) {
            if (event.kind != "instance" || event.details.empty())
                continue;
            int count = 0;
            wchar_t** arguments = CommandLineToArgvW(prumo::win32::Widen(event.details[0]).c_str(), &count);
            launches.emplace_back(arguments, arguments + count);
            LocalFree(arguments);
        }
        return launches;
    }

    // The ids of the processes that started OpenVPN GUI, in order.
    std::vector<DWORD> ParentIds() const
    {
        std::vector<DWORD> ids;
        for (const GuiEvent& event : Events()) {
            if (event.kind == "instance" && event.details.size() >= 4)
                ids.push_back(static_cast<DWORD>(std::stoul(event.details[3])));
        }
        return ids;
    }

    // The executable names of the processes that started OpenVPN GUI, in order, lower-cased;
    // "?" for one that had ended when it looked.
    std::vector<std::string> Parents() const
    {
        std::vector<std::string> parents;
        for (const GuiEvent& event : Events()) {
            if (event.kind == "instance" && event.details.size() >= 4) {
                std::string name = event.details[2];
                std::transform(name.begin(), name.end(), name.begin(),
                               [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
                parents.push_back(name);
            }
        }
        return parents;
    }

    // What the doubles logged, in order.
    std::vector<GuiEvent> Events() const { return ReadGuiDoubleLog(log_); }
    // Whether an event of that kind, about that profile when one is named, came at `from` or later.
    static bool Has(const std::vector<GuiEvent>& events, std::size_t from, const std::string& kind,
                    const std::string& name)
    {
        for (std::size_t i = from; i < events.size(); ++i) {
            const std::vector<std::string>& details = events[i].details;
            if (events[i].kind == kind && (name.empty() || (!details.empty() && details[0] == name)))
                return true;
        }
        return false;
    }
    static std::string FromHex(const std::string& hex)
    {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    }
    // The bytes of the profile as the double last read them when it started it, or nothing.
    std::optional<std::string> StartedWith(const std::string& profile, std::size_t from = 0) const
    {
        std::optional<std::string> bytes;
        const std::vector<GuiEvent> events = Events();
        for (std::size_t i = from; i < events.size(); ++i) {
            if ((events[i].kind == "started" || events[i].kind == "restarted") && events[i].details.size() >= 2 &&
                events[i].details[0] == profile)
                bytes = FromHex(events[i].details[1]);
        }
        return bytes;
    }

    // Saves client 1 with the address through the window; returns the box it ends with.
    MessageBoxView SaveClient1(const Bundle& bundle, const std::wstring& address)
    {
        Start(bundle.path());
        app().Click("rbC1");
        app().SetText("edIP", address);
        return SaveAndReadBox();
    }

    ScratchFolder work_;
    Bundle emptyBundle_;
    std::unique_ptr<PrumoApp> app_;
    // The double's default log, beside it: one the desktop's shell starts, with the shell's
    // environment rather than Prumo's, writes there too.
    std::wstring log_ = kRoot + L"\\bin\\gui-double.log";
    std::wstring firewallRules_ = work_ / L"firewall-rules.txt";  // kept by the firewall double
    std::vector<EnvironmentChange> extraEnvironment_ = DoubleEnvironment(L"300");
    HANDLE quit_ = nullptr;
    // The installer's key records the tests' installation and no folder of OpenVPN GUI's is
    // moved elsewhere: OpenVPN GUI lists the installation's config.
    TestValue installerRoot_{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"", kRoot};
    TestValue machineConfigDir_{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"config_dir", std::nullopt};
    TestValue accountConfigDir_{HKEY_CURRENT_USER, L"Software\\OpenVPN-GUI", L"config_dir", std::nullopt};
};

TEST_F(E2e, TheDefaultInstallationFillsThePathAndLocksTheFolderButton)
{
    struct Case {
        const char* what;
        bool installed;
        std::wstring path;
        bool browseEnabled;
    } cases[] = {
        {"OpenVPN GUI at its default place", true, kExecutable, false},
        {"no OpenVPN installed", false, L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Install());
        if (!c.installed)
            ScratchFolder::Remove(kRoot);
        ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
        EXPECT_EQ(prumo::win32::Narrow(c.path), prumo::win32::Narrow(app().Text("edCaminhoExe")));
        EXPECT_EQ(c.browseEnabled, app().Enabled("SpeedButton1"));
        EXPECT_TRUE(app().Visible("SpeedButton1"));
        EXPECT_EQ(L"8899", app().Text("edPorta"));
        app().Close();
        ExpectClosedCleanly();
    }
}

// Without OpenVPN GUI at its default place, the folder button's dialog picks it elsewhere:
// the path shows the choice and the save goes to that installation's config folder. A
// cancelled dialog changes nothing.
TEST_F(E2e, BrowsingForOpenVpnGuiChoosesTheInstallation)
{
    constexpr int kFileNameBox = 0x47c;   // the dialog's file name combo box (cmb13)
    constexpr int kFileNameEdit = 0x480;  // or, in some versions, a plain edit (edt1)
    constexpr int kTypeBox = 0x470;      // its file type combo box (cmb1)
    ScratchFolder::Remove(kRoot);
    const std::wstring root = work_ / L"VPN";
    const std::wstring chosen = root + L"\\bin\\openvpn-gui.exe";
    for (const std::wstring& folder : {root, root + L"\\bin", root + L"\\config"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(HostPath("PRUMO_STANDIN").c_str(), chosen.c_str(), FALSE));
    // The account's OpenVPN GUI lists this installation's config (the installer's key, which
    // would fill the path in, records none); the file beside its stand-in keeps it quiet when the
    // desktop's shell starts it.
    const TestValue installer{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"", std::nullopt};
    const TestValue accountFolder{HKEY_CURRENT_USER, L"Software\\OpenVPN-GUI", L"config_dir", root + L"\\config"};
    ASSERT_TRUE(WriteWhole(root + L"\\bin\\quiet.txt", ""));
    const auto bundle = Bundle::Complete();
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));

    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        app().PostClick("SpeedButton1");
        const std::optional<MessageBoxView> dialog = app().WaitForMessageBox();
        ASSERT_TRUE(dialog) << "no dialog after the folder button";
        EXPECT_EQ(L"Selecione o execut\u00e1vel do OpenVPN", dialog->caption);
        // The dialog nests some of its boxes: a ComboBoxEx holds a ComboBox that holds the
        // Edit, all with the same identifier.
        HWND fileName = ControlById(dialog->window, kFileNameBox, L"Edit");
        if (!fileName)
            fileName = ControlById(dialog->window, kFileNameEdit, L"Edit");
        ASSERT_TRUE(fileName);
        EXPECT_EQ(L"openvpn-gui.exe", WindowText(fileName));
        EXPECT_EQ(L"openvpn-gui.exe", WindowText(ControlById(dialog->window, kTypeBox, L"ComboBox")));
        SendMessageW(fileName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
        PostMessageW(dialog->window, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog->window); }, 10s)) << "the dialog stayed";
        ASSERT_TRUE(app().Responding());
        EXPECT_EQ(confirm ? chosen : L"", app().Text("edCaminhoExe"));
    }

    app().Click("rbC3");
    app().SetText("edIP", L"10.8.0.1");
    const MessageBoxView box = SaveAndReadBox();
    EXPECT_EQ(kSaved, box.text);
    EXPECT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
    EXPECT_EQ(ReadWhole(bundle->path() + L"\\9.pem"), ReadWhole(root + L"\\config\\cliente3.crt"));
    const std::string profile = ReadWhole(root + L"\\config\\cliente3.ovpn");
    std::string escaped;
    for (char c : prumo::win32::Narrow(root + L"\\config"))
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(std::string::npos, profile.find("ca \"" + escaped + "\\\\ca.crt\"\r\n")) << profile;
}

TEST_F(E2e, TheAddressFieldShowsForClientsOnly)
{
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
    auto expectAddress = [&](bool shown) {
        EXPECT_EQ(shown, app().Visible("edIP"));
        EXPECT_EQ(shown, app().Visible("Label2"));
        EXPECT_TRUE(app().Visible("edPorta"));
        EXPECT_TRUE(app().Visible("Label3"));
    };
    {
        SCOPED_TRACE("at start, nothing checked");
        expectAddress(false);
    }
    {
        SCOPED_TRACE("the group's background clicked with nothing checked");
        app().ClickAt("GroupBox1", kGroupBackground);
        expectAddress(true);
    }
    {
        SCOPED_TRACE("Servidor");
        app().Click("rbServidor");
        EXPECT_TRUE(app().Checked("rbServidor"));
        expectAddress(false);
    }
    {
        SCOPED_TRACE("the background clicked with Servidor checked");
        app().ClickAt("GroupBox1", kGroupBackground);
        expectAddress(false);
    }
    {
        SCOPED_TRACE("Cliente4");
        app().Click("rbC4");
        EXPECT_TRUE(app().Checked("rbC4"));
        EXPECT_FALSE(app().Checked("rbServidor"));
        expectAddress(true);
    }
    {
        SCOPED_TRACE("Servidor again");
        app().Click("rbServidor");
        expectAddress(false);
    }
}

TEST_F(E2e, ASaveThatBreaksARuleWarnsAndWritesNothing)
{
    struct Case {
        const char* what;
        std::wstring path;
        const char* option;  // a radio, "GroupBox1" for the group's background, or nullptr
        std::wstring address;
        std::wstring port;
        std::wstring warning;
    } cases[] = {
        {"no executable path", L"", "rbServidor", L"", L"8899", kFillEverything},
        {"no port", kExecutable, "rbServidor", L"", L"", kFillEverything},
        {"a client without an address", kExecutable, "rbC3", L"", L"8899", kFillEverything},
        {"no option checked", kExecutable, nullptr, L"vpn.example.org", L"8899", kFillEverything},
        {"only the group's background clicked", kExecutable, "GroupBox1", L"vpn.example.org", L"8899",
         kFillEverything},
        {"another program", kRoot + L"\\bin\\openvpn.exe", "rbServidor", L"", L"8899", kWrongExecutable},
        {"the name in capitals", kRoot + L"\\bin\\OpenVPN-GUI.exe", "rbServidor", L"", L"8899", kWrongExecutable},
        {"a folder", kRoot + L"\\bin\\", "rbServidor", L"", L"8899", kWrongExecutable},
        {"the name is checked before the port", L"C:\\openvpn-gui.exe.bak", "rbServidor", L"", L"x", kWrongExecutable},
        {"port 0", kExecutable, "rbServidor", L"", L"0", kBadPort},
        {"port 65536", kExecutable, "rbServidor", L"", L"65536", kBadPort},
        {"a port with a sign", kExecutable, "rbServidor", L"", L"+443", kBadPort},
        {"two numbers", kExecutable, "rbServidor", L"", L"80 80", kBadPort},
        {"full-width digits", kExecutable, "rbServidor", L"", L"\uff18\uff18\uff19\uff19", kBadPort},
        {"the port is checked before the address", kExecutable, "rbC1", L"a b", L"0", kBadPort},
        {"spaces around the port are fine, the address is not", kExecutable, "rbC1", L"vpn example", L" 8899 ",
         kBadAddress},
        {"more arguments in the address", kExecutable, "rbC2", L"10.0.0.1 443 udp", L"8899", kBadAddress},
        {"a path as the address", kExecutable, "rbC10", L"servidor/vpn", L"8899", kBadAddress},
        {"an accented host name", kExecutable, "rbC5", L"vpn.s\u00e3o.example", L"8899", kBadAddress},
        {"an address of 254 characters", kExecutable, "rbC6", std::wstring(254, L'a'), L"8899", kBadAddress},
        {"a typed path to no program", L"C:\\Nope\\bin\\openvpn-gui.exe", "rbServidor", L"", L"8899",
         kMissingExecutable},
        {"the bare file name", L"openvpn-gui.exe", "rbServidor", L"", L"8899", kMissingExecutable},
        {"a leading space", L" " + kExecutable, "rbServidor", L"", L"8899", kMissingExecutable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
        app().SetText("edCaminhoExe", c.path);
        app().SetText("edIP", c.address);
        app().SetText("edPorta", c.port);
        if (c.option && std::string_view(c.option) == "GroupBox1")
            app().ClickAt("GroupBox1", kGroupBackground);
        else if (c.option)
            app().Click(c.option);

        const MessageBoxView box = SaveAndReadBox();
        ASSERT_TRUE(box.window);
        EXPECT_EQ(prumo::win32::Narrow(kAttention), prumo::win32::Narrow(box.caption));
        EXPECT_EQ(prumo::win32::Narrow(c.warning), prumo::win32::Narrow(box.text));
        EXPECT_STREQ(ToString(BoxIcon::Warning), ToString(app().IconOf(box)));
        ASSERT_TRUE(app().CloseMessageBox(box));

        EXPECT_TRUE(app().Responding());
        EXPECT_TRUE(IsWindowEnabled(app().Form()));
        ExpectNothingWritten();
        app().Close();
        ExpectClosedCleanly();
    }
}

// The profile lines every role shares, ended as the profile ends them.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string bytes;
    for (const char* line : lines)
        bytes += std::string(line) + "\r\n";
    return bytes;
}

const std::string kCommonLines = Lines({
    "dev tun", "proto tcp", "comp-lzo", "verb 3", "sndbuf 393216", "rcvbuf 393216", "push \"sndbuf 393216\"",
    "push \"rcvbuf 393216\"", "tun-mtu 1400", "mssfix 1360", "cipher AES-256-CBC", "persist-tun", "persist-key",
    "keepalive 10 30", "resolv-retry infinite",
});

struct Saved {
    const char* what;
    const char* option;
    std::wstring address;
    std::wstring port;
    std::vector<std::pair<int, std::wstring>> credentials;  // bundle item and its name in config
    std::wstring profile;
    std::string profileBytes;
};

const Saved kServer{
    "server",
    "rbServidor",
    L"",
    L"8899",
    {{1, L"ca.crt"}, {2, L"dh4096.pem"}, {3, L"server.crt"}, {4, L"server.key"}},
    L"server.ovpn",
    kCommonLines + Lines({
                       "port 8899",
                       "topology subnet",
                       "server 55.55.55.0 255.255.255.0",
                       "ifconfig-pool-persist ipp.txt",
                       "status openvpn-status.log",
                       R"(ca "C:\\Program Files\\OpenVPN\\config\\ca.crt")",
                       R"(cert "C:\\Program Files\\OpenVPN\\config\\server.crt")",
                       R"(key "C:\\Program Files\\OpenVPN\\config\\server.key")",
                       R"(dh "C:\\Program Files\\OpenVPN\\config\\dh4096.pem")",
                   }),
};

const Saved kClient10{
    "client 10",
    "rbC10",
    L"vpn.example.org",
    L"1194",
    {{1, L"ca.crt"}, {23, L"cliente10.crt"}, {24, L"cliente10.key"}},
    L"cliente10.ovpn",
    kCommonLines + Lines({
                       "client",
                       "remote vpn.example.org 1194",
                       "nobind",
                       "remote-cert-tls server",
                       R"(ca "C:\\Program Files\\OpenVPN\\config\\ca.crt")",
                       R"(cert "C:\\Program Files\\OpenVPN\\config\\cliente10.crt")",
                       R"(key "C:\\Program Files\\OpenVPN\\config\\cliente10.key")",
                   }),
};

const Saved kClient2{
    "client 2",
    "rbC2",
    L"10.8.0.1",
    L"8899",
    {{1, L"ca.crt"}, {7, L"cliente2.crt"}, {8, L"cliente2.key"}},
    L"cliente2.ovpn",
    kCommonLines + Lines({
                       "client",
                       "remote 10.8.0.1 8899",
                       "nobind",
                       "remote-cert-tls server",
                       R"(ca "C:\\Program Files\\OpenVPN\\config\\ca.crt")",
                       R"(cert "C:\\Program Files\\OpenVPN\\config\\cliente2.crt")",
                       R"(key "C:\\Program Files\\OpenVPN\\config\\cliente2.key")",
                   }),
};

// Everything a finished save leaves: the files, the Run value and one launch of OpenVPN GUI.
void E2e::ExpectSavedAs(const Saved& saved) const
{
    std::set<std::wstring> expectedNames{saved.profile};
    for (const auto& [item, name] : saved.credentials) {
        expectedNames.insert(name);
        EXPECT_EQ(ItemBytes(item), ReadWhole(kConfig + L"\\" + name)) << prumo::win32::Narrow(name);
    }
    EXPECT_EQ(expectedNames, ConfigNames());
    EXPECT_EQ(saved.profileBytes, ReadWhole(kConfig + L"\\" + saved.profile));
    EXPECT_EQ(prumo::win32::Narrow(L"\"" + kExecutable + L"\" --connect " + saved.profile), prumo::win32::Narrow(RunValue().value_or(L"<absent>")));

    const std::vector<std::wstring> expectedLaunch{kExecutable, L"--connect", saved.profile};
    EXPECT_TRUE(WaitUntil([&] { return !Launches().empty(); }, PrumoApp::kTimeout)) << "OpenVPN GUI was not started";
    const auto launches = Launches();
    ASSERT_EQ(1u, launches.size());
    EXPECT_EQ(expectedLaunch, launches.front());
    const std::string profile = prumo::win32::Narrow(saved.profile);
    EXPECT_TRUE(WaitUntil([&] { return StartedWith(profile).has_value(); }, PrumoApp::kTimeout))
        << "OpenVPN GUI did not start " << profile;
    EXPECT_EQ(saved.profileBytes, StartedWith(profile).value_or("<not started>"));
}

TEST_F(E2e, ASaveWritesTheRoleFilesRegistersAndStartsOpenVpnGuiThenEnds)
{
    // Every item is in the bundle: only the role's own may be placed.
    const auto bundle = Bundle::Complete();
    for (const Saved* saved : {&kServer, &kClient10}) {
        SCOPED_TRACE(saved->what);
        ASSERT_NO_FATAL_FAILURE(Install());
        DeleteUserValue(kRunKey, kRunValue);
        ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
        app().Click(saved->option);
        app().SetText("edIP", saved->address);
        app().SetText("edPorta", saved->port);

        const MessageBoxView box = SaveAndReadBox();
        ASSERT_TRUE(box.window);
        EXPECT_EQ(prumo::win32::Narrow(kConfirmation), prumo::win32::Narrow(box.caption));
        EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
        EXPECT_STREQ(ToString(BoxIcon::Warning), ToString(app().IconOf(box)));
        // The box is the last step: everything is in place while it is shown.
        ExpectSavedAs(*saved);
        EXPECT_FALSE(app().WaitForExit(0ms)) << "the program ended before its box was closed";

        ASSERT_TRUE(app().CloseMessageBox(box));
        ExpectClosedCleanly();
    }
}

TEST_F(E2e, AMissingBundleItemIsReportedAndTheWindowStaysForAnotherTry)
{
    const auto bundle = Bundle::AllBut(7);
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
    app().Click(kClient2.option);
    app().SetText("edIP", kClient2.address);

    const MessageBoxView error = SaveAndReadBox();
    ASSERT_TRUE(error.window);
    EXPECT_EQ("Prumo", prumo::win32::Narrow(error.caption));
    EXPECT_EQ("Resource 7 not found.", prumo::win32::Narrow(error.text));
    EXPECT_STREQ(ToString(BoxIcon::Error), ToString(app().IconOf(error)));
    ASSERT_TRUE(app().CloseMessageBox(error));

    // Nothing of the client is in place; a file that was written is whole.
    EXPECT_TRUE(app().Responding());
    EXPECT_TRUE(IsWindowEnabled(app().Form()));
    EXPECT_FALSE(app().WaitForExit(0ms));
    EXPECT_TRUE(app().Checked(kClient2.option));
    for (const std::wstring& name : ConfigNames()) {
        EXPECT_EQ(L"ca.crt", name) << "left after the failed save: " << prumo::win32::Narrow(name);
        EXPECT_EQ(ItemBytes(1), ReadWhole(kConfig + L"\\" + name));
    }
    EXPECT_FALSE(RunValue());
    EXPECT_TRUE(Launches().empty());

    // The item supplied, the same window saves.
    ASSERT_NO_FATAL_FAILURE(bundle->Add(7));
    const MessageBoxView done = SaveAndReadBox();
    ASSERT_TRUE(done.window);
    EXPECT_EQ(prumo::win32::Narrow(kConfirmation), prumo::win32::Narrow(done.caption));
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(done.text));
    ExpectSavedAs(kClient2);
    ASSERT_TRUE(app().CloseMessageBox(done));
    ExpectClosedCleanly();
}

// The bytes of every file in the config folder, by name.
std::map<std::wstring, std::string> ConfigFiles()
{
    std::map<std::wstring, std::string> files;
    for (const std::wstring& name : ConfigNames())
        files[name] = ReadWhole(kConfig + L"\\" + name);
    return files;
}

// A client 1 setup already in place, which a failed save must leave exactly as it is.
void PlaceOldClient1()
{
    for (const wchar_t* name : {L"ca.crt", L"cliente1.crt", L"cliente1.key", L"cliente1.ovpn"})
        ASSERT_TRUE(WriteWhole(kConfig + L"\\" + name, "old " + prumo::win32::Narrow(name) + "\n"));
}

// A save that cannot finish changes nothing: a bad bundle item is found before the first
// file is replaced, whichever item it is.
TEST_F(E2e, ABadBundleItemLeavesTheEarlierSetupWhole)
{
    struct Case {
        const char* what;
        std::string item6;  // "<none>": missing
        std::wstring text;
    } cases[] = {
        {"item 6 missing", "<none>", L"Resource 6 not found."},
        {"item 6 empty", "", L"Resource 6 is empty."},
        {"item 6 not a PEM file", "just text\n", L"Resource 6 is not a PEM file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Install());
        ASSERT_NO_FATAL_FAILURE(PlaceOldClient1());
        const auto before = ConfigFiles();
        const auto bundle = Bundle::AllBut(6);
        if (c.item6 != "<none>") {
            ASSERT_TRUE(WriteWhole(bundle->path() + L"\\6.pem", c.item6));
        }
        ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
        app().Click("rbC1");
        app().SetText("edIP", L"10.8.0.1");
        const MessageBoxView box = SaveAndReadBox();
        EXPECT_EQ(L"Prumo", box.caption);
        EXPECT_EQ(prumo::win32::Narrow(c.text), prumo::win32::Narrow(box.text));
        ASSERT_TRUE(app().CloseMessageBox(box));
        EXPECT_EQ(before, ConfigFiles());
        EXPECT_FALSE(RunValue());
        app().Close();
        ExpectClosedCleanly();
    }
}

TEST_F(E2e, AHeldProfileStopsTheSaveAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(PlaceOldClient1());
    const auto before = ConfigFiles();
    const auto bundle = Bundle::Complete();
    // Held as an editor or a scanner holds it: read, without sharing it for deletion.
    HANDLE held = CreateFileW((kConfig + L"\\cliente1.ovpn").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
    app().Click("rbC1");
    app().SetText("edIP", L"10.8.0.1");
    const MessageBoxView box = SaveAndReadBox();
    EXPECT_EQ(L"Prumo", box.caption);
    EXPECT_EQ("I/O error 32.", prumo::win32::Narrow(box.text));
    ASSERT_TRUE(app().CloseMessageBox(box));
    CloseHandle(held);
    EXPECT_EQ(before, ConfigFiles());
    EXPECT_FALSE(RunValue());
}

// A path typed into the field, with no installation at the default place, is where the
// files go: the installation it names.
TEST_F(E2e, ATypedPathChoosesTheInstallation)
{
    ScratchFolder::Remove(kRoot);
    const std::wstring root = L"C:\\OV2";
    ScratchFolder::Remove(root);
    for (const std::wstring& folder : {root, root + L"\\bin", root + L"\\config"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(HostPath("PRUMO_STANDIN").c_str(), (root + L"\\bin\\openvpn-gui.exe").c_str(), FALSE));
    // The installer recorded this installation, so OpenVPN GUI lists its config; the file beside
    // its stand-in keeps it quiet when the desktop's shell starts it.
    const TestValue installer{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"", root};
    ASSERT_TRUE(WriteWhole(root + L"\\bin\\quiet.txt", ""));
    const auto bundle = Bundle::Complete();
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
    app().SetText("edCaminhoExe", root + L"\\bin\\openvpn-gui.exe");
    app().Click("rbServidor");
    const MessageBoxView box = SaveAndReadBox();
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
    EXPECT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
    EXPECT_EQ(ItemBytes(4), ReadWhole(root + L"\\config\\server.key"));
    EXPECT_NE(std::string::npos, ReadWhole(root + L"\\config\\server.ovpn").find("C:\\\\OV2\\\\config\\\\ca.crt"));
    EXPECT_FALSE(Exists(L"C:\\config\\server.ovpn"));
    ScratchFolder::Remove(root);
}

// The server's port is let in through the firewall (the tests' double of its classes, which
// keeps its rules in a file): one rule, for the port of the last server save; a client save
// takes it away.
TEST_F(E2e, AServerSaveOpensItsPortOnceAndAClientSaveClosesIt)
{
    const auto bundle = Bundle::Complete();
    const auto kept = [](const std::string& port) {
        return prumo::testing::ServerRuleKept(texts::kFirewallRuleName, texts::kFirewallRuleDescription,
                                              texts::kFirewallRuleGrouping, port);
    };
    struct Step {
        const char* what;
        const char* option;
        std::wstring port;
        std::vector<prumo::testing::KeptRule> rules;
    } steps[] = {
        {"server at 8899", "rbServidor", L"8899", {kept("8899")}},
        {"server at 1194", "rbServidor", L"1194", {kept("1194")}},
        {"client 2", "rbC2", L"1194", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
        app().Click(step.option);
        app().SetText("edIP", L"10.8.0.1");
        app().SetText("edPorta", step.port);
        const MessageBoxView box = SaveAndReadBox();
        EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
        EXPECT_EQ(step.rules, prumo::testing::KeptRules(firewallRules_));
        ASSERT_TRUE(app().CloseMessageBox(box));
        ExpectClosedCleanly();
        EndDoubles();
    }
}

// A firewall that refuses the rule: the user is told, with the command that opens the port by
// hand, in place of the confirmation; the files, the log-on start and OpenVPN GUI are as after
// a save that completed.
TEST_F(E2e, AFirewallThatRefusesTheRuleIsToldAndTheSetupStays)
{
    extraEnvironment_.push_back({L"PRUMO_FIREWALL_FAIL", L"add"});
    const auto bundle = Bundle::Complete();
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
    app().Click("rbServidor");
    const MessageBoxView box = SaveAndReadBox();
    EXPECT_EQ(prumo::win32::Narrow(kAttention), prumo::win32::Narrow(box.caption));
    EXPECT_EQ(ServerPortWarning(
                  "8899", false,
                  FillIn(texts::kFirewallCannotAdd, {WithoutTrailingStops(prumo::win32::ErrorText(ERROR_ACCESS_DENIED))})),
              prumo::win32::Narrow(box.text));
    EXPECT_STREQ(ToString(BoxIcon::Warning), ToString(app().IconOf(box)));
    ExpectSavedAs(kServer);  // files, Run value, OpenVPN GUI started with the profile
    EXPECT_TRUE(prumo::testing::KeptRules(firewallRules_).empty());
    // Everything but the rule is in place, so the window ends as after a completed save.
    ASSERT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
}

// A close asked for while the save runs waits for it: the success box is still shown, and
// the program ends only once it is answered.
TEST_F(E2e, ACloseDuringTheSaveWaitsForItsBox)
{
    const auto bundle = Bundle::Complete();
    ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
    app().Click("rbServidor");
    app().PostClick("SpeedButton2");
    PostMessageW(app().Form(), WM_CLOSE, 0, 0);
    const std::optional<MessageBoxView> box = app().WaitForMessageBox();
    ASSERT_TRUE(box) << "the save's box was not shown";
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box->text));
    // Ending would come soon after the close: a bounded wait gives it the chance.
    EXPECT_FALSE(app().WaitForExit(300ms)) << "the program ended before its box was answered";
    EXPECT_TRUE(IsWindowVisible(box->window)) << "the box went away unanswered";
    ASSERT_TRUE(app().CloseMessageBox(*box));
    ExpectClosedCleanly();
    ExpectSavedAs(kServer);
}

TEST_F(E2e, TabMovesThroughPathOptionsAddressAndPort)
{
    struct Case {
        const char* what;
        const char* clicked;  // first, with the mouse; it then has the focus
        std::vector<const char*> stops;
    } cases[] = {
        {"nothing checked: the group's first option, no address", "edCaminhoExe",
         {"rbC1", "edPorta", "edCaminhoExe", "rbC1"}},
        {"a client checked: the checked option, then the address", "rbC4",
         {"edIP", "edPorta", "edCaminhoExe", "rbC4", "edIP"}},
        {"the server checked: no address", "rbServidor", {"edPorta", "edCaminhoExe", "rbServidor", "edPorta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
        app().ClickAt(c.clicked, {3, 3});
        ASSERT_EQ(c.clicked, PrumoApp::NameOf(app().Focus()));
        for (const char* stop : c.stops)
            PressExpectingFocus(VK_TAB, stop);
        app().Close();
        ExpectClosedCleanly();
    }
}

TEST_F(E2e, ArrowsCheckTheNextOptionAndTheAddressFieldFollows)
{
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
    app().Click("rbC4");
    const struct Step {
        WORD key;
        const char* option;
        bool address;
    } steps[] = {
        {VK_DOWN, "rbC5", true},        {VK_UP, "rbC4", true},          {VK_RIGHT, "rbC5", true},
        {VK_LEFT, "rbC4", true},        {VK_DOWN, "rbC5", true},        {VK_DOWN, "rbC6", true},
        {VK_DOWN, "rbC7", true},        {VK_DOWN, "rbC8", true},        {VK_DOWN, "rbC9", true},
        {VK_DOWN, "rbC10", true},       {VK_DOWN, "rbServidor", false}, {VK_UP, "rbC10", true},
    };
    const char* options[] = {"rbServidor", "rbC1", "rbC2", "rbC3", "rbC4", "rbC5",
                             "rbC6",       "rbC7", "rbC8", "rbC9", "rbC10"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.option);
        PressExpectingFocus(step.key, step.option);
        for (const char* option : options)
            EXPECT_EQ(option == std::string_view(step.option), app().Checked(option)) << option;
        EXPECT_EQ(step.address, app().Visible("edIP"));
    }
}

// From the last option the arrow comes round to the first, and back: the options are a
// group of their own even though the dialog manager sees across the nested containers.
TEST_F(E2e, ArrowsWrapAroundTheOptions)
{
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
    app().Click("rbServidor");
    PressExpectingFocus(VK_DOWN, "rbC1");
    EXPECT_TRUE(app().Checked("rbC1"));
    EXPECT_TRUE(app().Visible("edIP"));
    PressExpectingFocus(VK_UP, "rbServidor");
    EXPECT_TRUE(app().Checked("rbServidor"));
    EXPECT_FALSE(app().Visible("edIP"));
}

TEST_F(E2e, ClosingTheWindowEndsTheProgramAndWritesNothing)
{
    const auto bundle = Bundle::Complete();
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {"the close button", WM_SYSCOMMAND, SC_CLOSE},
        {"WM_CLOSE", WM_CLOSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(bundle->path()));
        app().Click("rbC1");
        app().SetText("edIP", L"127.0.0.1");
        PostMessageW(app().Form(), c.message, c.wParam, 0);
        ExpectClosedCleanly();
        ExpectNothingWritten();
    }
}

TEST_F(E2e, ScreenshotsShowTheAddressFieldOnlyForAClient)
{
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
    EXPECT_TRUE(app().MovePointerAway()) << "the pointer stays over the window";
    const std::wstring folder = HostPath("PRUMO_SCREENSHOTS");
    if (!folder.empty())
        CreateDirectoryW(folder.c_str(), nullptr);

    RECT frame;
    GetWindowRect(app().Form(), &frame);
    // Past the typed text, the address field is its own dark fill for a client and the bare
    // panel for the server; the port field is there for both.
    const RECT address = app().RectInCapture("edIP");
    const RECT port = app().RectInCapture("edPorta");
    const POINT inAddress{address.right - 12, (address.top + address.bottom) / 2};
    const POINT inPort{port.left + 6, (port.top + port.bottom) / 2};
    auto rgb = [](palette::Rgb c) { return Rgb(c.r, c.g, c.b); };
    auto pixel = [](const Image& image, POINT at) { return image.At(at.x, at.y); };
    auto shows = [&](const Image& image, bool client) {
        return image.width == frame.right - frame.left && image.height == frame.bottom - frame.top &&
               pixel(image, inAddress) == rgb(client ? palette::kEditBack : palette::kPanel) &&
               pixel(image, inPort) == rgb(palette::kEditBack);
    };
    auto describe = [&](const Image& image) {
        if (image.width != frame.right - frame.left || image.height != frame.bottom - frame.top)
            return "a " + std::to_string(image.width) + "x" + std::to_string(image.height) + " picture";
        char text[96];
        std::snprintf(text, sizeof(text), "address field #%06X, port field #%06X", pixel(image, inAddress),
                      pixel(image, inPort));
        return std::string(text);
    };
    // Until the window is drawn anew, the screen may still show it as it was.
    auto capture = [&](bool client, Image& image) {
        return WaitUntil([&] { return shows(image = app().Capture(), client); }, PrumoApp::kTimeout);
    };

    Image server, client;
    app().Click("rbServidor");
    EXPECT_TRUE(capture(false, server)) << "server: " << describe(server);
    app().Click("rbC1");
    app().SetText("edIP", L"vpn.example.org");
    EXPECT_TRUE(capture(true, client)) << "client: " << describe(client);
    if (!folder.empty()) {
        EXPECT_TRUE(server.SaveBmp(folder + L"\\servidor.bmp"));
        EXPECT_TRUE(client.SaveBmp(folder + L"\\cliente.bmp"));
    }
}

// The tests about handing the profile to OpenVPN GUI, started or already running.
class HandOff : public E2e {};

TEST_F(HandOff, WithNoGuiRunningItIsStartedWithTheProfile)
{
    const auto bundle = Bundle::Complete();
    const MessageBoxView box = SaveClient1(*bundle, L"10.8.0.1");
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
    EXPECT_TRUE(WaitUntil([&] { return StartedWith("cliente1.ovpn").has_value(); }, 15s)) << "cliente1 never started";
    EXPECT_NE(std::string::npos, StartedWith("cliente1.ovpn").value_or("").find("remote 10.8.0.1 8899\r\n"));
    // Started by the desktop's shell, as the person at the desktop, not by the elevated Prumo.
    EXPECT_EQ(std::vector<std::string>{"explorer.exe"}, Parents());
    ASSERT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
}

// OpenVPN GUI already running (started at log-on by its installer's Run value) knows only
// the profiles it found at its start: it is told to rescan and to connect the new one.
TEST_F(HandOff, ARunningGuiTakesTheNewProfile)
{
    ASSERT_TRUE(WriteWhole(kConfig + L"\\a.ovpn", "remote a.example 1194\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartRunningGui());
    const auto bundle = Bundle::Complete();
    const MessageBoxView box = SaveClient1(*bundle, L"10.8.0.1");
    EXPECT_EQ(prumo::win32::Narrow(kConfirmation), prumo::win32::Narrow(box.caption));
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
    // The box comes once the running instance took the profile.
    EXPECT_NE(std::string::npos, StartedWith("cliente1.ovpn").value_or("").find("remote 10.8.0.1 8899\r\n"));
    ASSERT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
}

// A profile the running instance has already started is restarted on the new file.
TEST_F(HandOff, ASecondSaveRestartsTheProfileOnItsNewFile)
{
    ASSERT_NO_FATAL_FAILURE(StartRunningGui());
    const auto bundle = Bundle::Complete();
    for (const std::wstring address : {L"10.8.0.1", L"10.9.9.9"}) {
        SCOPED_TRACE(prumo::win32::Narrow(address));
        const std::size_t before = Events().size();
        const MessageBoxView box = SaveClient1(*bundle, address);
        EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
        const std::string remote = "remote " + prumo::win32::Narrow(address) + " 8899\r\n";
        EXPECT_NE(std::string::npos, StartedWith("cliente1.ovpn", before).value_or("").find(remote));
        ASSERT_TRUE(app().CloseMessageBox(box));
        ExpectClosedCleanly();
    }
    EXPECT_TRUE(Has(Events(), 0, "restarted", "cliente1.ovpn"));
}

// An instance that holds the session but never gets ready: the user is told the profile
// was written but not taken, within the bound, and no success is claimed.
TEST_F(HandOff, AGuiThatNeverGetsReadyIsReportedNotClaimedAsSuccess)
{
    ASSERT_NO_FATAL_FAILURE(StartRunningGui(L"never", false));
    const auto bundle = Bundle::Complete();
    Start(bundle->path());
    app().Click("rbC1");
    app().SetText("edIP", L"10.8.0.1");
    app().PostClick("SpeedButton2");
    const auto start = std::chrono::steady_clock::now();
    const std::optional<MessageBoxView> box = app().WaitForMessageBox(30s);
    ASSERT_TRUE(box);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);
    EXPECT_EQ(prumo::win32::Narrow(kAttention), prumo::win32::Narrow(box->caption));
    EXPECT_NE(std::wstring::npos, box->text.find(L"cliente1.ovpn")) << prumo::win32::Narrow(box->text);
    EXPECT_EQ(std::wstring::npos, box->text.find(kSaved));
    ASSERT_TRUE(app().CloseMessageBox(*box));
    // The files and the log-on start are in place; the setup is done, so the application
    // ends after the box, as after the confirmation.
    EXPECT_TRUE(ConfigNames().count(L"cliente1.ovpn"));
    EXPECT_TRUE(RunValue());
    ExpectClosedCleanly();
}

// OpenVPN GUI set to look in another folder would answer the hand-off with success and list
// nothing: the save says where it looks and what to do, and hands nothing over.
TEST_F(HandOff, AGuiLookingInAnotherFolderIsToldNotClaimed)
{
    const std::wstring elsewhere = work_ / L"perfis";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    const TestValue configDir{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"config_dir", elsewhere};
    ASSERT_NO_FATAL_FAILURE(StartRunningGui());
    const std::size_t before = Events().size();
    const auto bundle = Bundle::Complete();
    const MessageBoxView box = SaveClient1(*bundle, L"10.8.0.1");
    EXPECT_EQ(prumo::win32::Narrow(kAttention), prumo::win32::Narrow(box.caption));
    for (const std::wstring& folder : {kConfig, elsewhere})
        EXPECT_NE(std::wstring::npos, box.text.find(L"em " + folder)) << prumo::win32::Narrow(box.text);
    EXPECT_NE(std::wstring::npos, box.text.find(L"config_dir")) << prumo::win32::Narrow(box.text);
    ASSERT_TRUE(app().CloseMessageBox(box));
    EXPECT_TRUE(ConfigNames().count(L"cliente1.ovpn"));
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente1.ovpn", RunValue().value_or(L""));
    app().Close();
    ExpectClosedCleanly();
    // The double, which lists what the real program lists, was told nothing.
    EXPECT_FALSE(Has(Events(), before, "instance", ""));
    EXPECT_FALSE(Has(Events(), before, "copydata", ""));
}

// At log-on both Run values start OpenVPN GUI at once: the installer's and ours. Whichever
// instance takes the session, the profile connects: the save gave both the same command.
TEST_F(HandOff, AtLogOnTheProfileConnectsWhicheverInstanceWins)
{
    ASSERT_TRUE(WriteUserString(kRunKey, L"OpenVPN-GUI", L"\"" + kExecutable + L"\""));
    const auto bundle = Bundle::Complete();
    const MessageBoxView box = SaveClient1(*bundle, L"10.8.0.1");
    EXPECT_EQ(prumo::win32::Narrow(kSaved), prumo::win32::Narrow(box.text));
    ASSERT_TRUE(app().CloseMessageBox(box));
    ExpectClosedCleanly();
    const std::vector<std::wstring> commands{ReadUserString(kRunKey, L"OpenVPN-GUI").value_or(L""),
                                             RunValue().value_or(L"")};
    EXPECT_EQ(commands[0], commands[1]);

    constexpr int kTrials = 10;
    int connected = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        EndDoubles();
        const std::size_t before = Events().size();
        std::vector<HANDLE> started;
        for (const std::wstring& command : commands) {
            started.push_back(StartProcess(command, DoubleEnvironment(L"300")));
            EXPECT_TRUE(started.back()) << prumo::win32::Narrow(command) << ": error " << GetLastError();
        }
        for (HANDLE process : started) {
            if (process)
                CloseHandle(process);
        }
        if (WaitUntil([&] { return StartedWith("cliente1.ovpn", before).has_value(); }, 10s))
            ++connected;
    }
    EXPECT_EQ(kTrials, connected);
}

// Prumo.exe started with arguments, as a deployment tool starts it: waited for, its exit
// code and its output read, its log file collected.
class Unattended : public E2e {
protected:
    struct Run {
        DWORD exitCode = 0xFFFFFFFF;
        std::string output;
        std::vector<std::wstring> windows;  // the classes of every top-level window it had
        DWORD processId = 0;
    };

    Run Prumo(const std::wstring& arguments, const std::wstring& bundle)
    {
        Run run;
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        const std::wstring outputPath = work_ / L"output.txt";
        HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, output);
        HANDLE process = StartProcess(L"\"" + HostPath("PRUMO_EXE") + L"\" " + arguments, Environment(bundle), output);
        CloseHandle(output);
        EXPECT_TRUE(process) << GetLastError();
        if (!process)
            return run;
        // Watched while it runs: no window, not even a hidden one.
        const DWORD id = GetProcessId(process);
        run.processId = id;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (WaitForSingleObject(process, 5) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < deadline) {
            for (HWND window : TopLevelWindowsOf(id)) {
                wchar_t name[64] = L"";
                GetClassNameW(window, name, 64);
                if (std::find(run.windows.begin(), run.windows.end(), name) == run.windows.end())
                    run.windows.push_back(name);
            }
        }
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 0)) << "Prumo.exe did not end";
        GetExitCodeProcess(process, &run.exitCode);
        CloseHandle(process);
        run.output = ReadWhole(outputPath);
        return run;
    }

    std::wstring log_ = work_ / L"prumo.log";
    std::wstring LogSwitch() const { return L" /log \"" + log_ + L"\""; }
    std::string Log() const { return ReadWhole(log_); }
};

TEST_F(Unattended, AClientIsSetUpWithoutAWindow)
{
    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(run.windows.empty()) << "a window of class " << prumo::win32::Narrow(run.windows.front());
    for (const auto& [item, name] : std::vector<std::pair<int, std::wstring>>{{1, L"ca.crt"}, {9, L"cliente3.crt"},
                                                                             {10, L"cliente3.key"}})
        EXPECT_EQ(ItemBytes(item), ReadWhole(kConfig + L"\\" + name));
    EXPECT_NE(std::string::npos, ReadWhole(kConfig + L"\\cliente3.ovpn").find("remote 10.8.0.1 8899\r\n"));
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));

    // One timestamped line a step, in the log file and on the output alike.
    const std::string log = Log();
    for (const std::string& step :
         {std::string("Dados validados"), "Arquivo gravado: " + prumo::win32::Narrow(kConfig) + "\\cliente3.key",
          "Arquivo gravado: " + prumo::win32::Narrow(kConfig) + "\\cliente3.ovpn",
          std::string("Inicialização automática gravada: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                      "CurrentVersion\\Run \"OpenVPN\""),
          std::string("Confirmação: Configurações aplicadas com sucesso!"), std::string("Resultado: 0 (concluído)")})
        EXPECT_NE(std::string::npos, log.find(step)) << step << "\n" << log;
    EXPECT_EQ(log, run.output);
    const std::string first = log.substr(0, log.find('\n'));
    // "2026-12-14T10:22:33-03:00 ": local time, and its offset from UTC.
    ASSERT_GT(first.size(), 26u) << first;
    EXPECT_EQ('-', first.at(4)) << first;
    EXPECT_EQ('T', first.at(10)) << first;
    EXPECT_TRUE(first.at(19) == '+' || first.at(19) == '-') << first;
    EXPECT_EQ(':', first.at(22)) << first;
    EXPECT_EQ(' ', first.at(25)) << first;
}

// A certificate no tunnel can come up with, read by Windows' own cryptography: refused with
// the bundle's exit code, the item named, and nothing written.
TEST_F(Unattended, AnExpiredCertificateIsRefusedAndNothingChanges)
{
    const auto bundle = Bundle::Complete();
    ASSERT_TRUE(WriteWhole(bundle->path() + L"\\5.pem",
                           prumo::testing::TestPkiFile(L"variants\\cliente1-expired.crt")));
    const Run run = Prumo(L"/papel Cliente1 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, Log().find("Atenção: O item 5 do pacote de credenciais (cliente1.crt) não pode ser "
                                            "usado: o certificado CN=cliente1 venceu em "))
        << Log();
    ExpectNothingWritten();
}

// A certificate ending within 30 days: the save goes through, and says when it ends.
TEST_F(Unattended, ACertificateEndingSoonIsToldAfterTheSave)
{
    const auto bundle = Bundle::Complete();
    const std::string ending = prumo::testing::TestPkiFile(L"variants\\cliente1-ends-in-10-days.crt");
    ASSERT_TRUE(WriteWhole(bundle->path() + L"\\5.pem", ending));
    const Run run = Prumo(L"/papel Cliente1 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, run.exitCode) << run.output;
    const std::string log = Log();
    const std::size_t confirmed = log.find("Confirmação: Configurações aplicadas com sucesso!");
    const std::size_t told = log.find("Atenção: O certificado CN=cliente1 (item 5, cliente1.crt) vence em ");
    ASSERT_NE(std::string::npos, confirmed) << log;
    ASSERT_NE(std::string::npos, told) << log;
    EXPECT_LT(confirmed, told);
    EXPECT_NE(std::string::npos, log.find("daqui a 10 dia(s)", told)) << log;
    EXPECT_EQ(ending, ReadWhole(kConfig + L"\\cliente1.crt"));
}

TEST_F(Unattended, AGuiLookingInAnotherFolderEndsWithCode4AndSaysWhy)
{
    const std::wstring elsewhere = work_ / L"perfis";
    const TestValue configDir{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"config_dir", elsewhere};
    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(4u, run.exitCode) << run.output;
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Atenção: O perfil cliente3.ovpn e a inicialização automática foram "
                                          "gravados em " + prumo::win32::Narrow(kConfig) + ", mas o OpenVPN GUI "
                                          "procura perfis em "))
        << log;
    EXPECT_NE(std::string::npos, log.find(prumo::win32::Narrow(elsewhere) + " e em ")) << log;
    EXPECT_TRUE(Launches().empty()) << "OpenVPN GUI was started";
}

// Where no shell owns the desktop, Prumo starts OpenVPN GUI itself, and the log says so.
// OpenVPN GUI runs as the person at the desktop, started by the desktop's shell; never with
// Prumo's own elevation: with no desktop shell to start it as that person, it is not started,
// and the run says so (exit 4); the profile connects at the next log-on.
TEST_F(Unattended, WithoutTheDesktopShellOpenVpnGuiIsNotStartedAndTheLogSaysSo)
{
    for (const bool shell : {true, false}) {
        SCOPED_TRACE(shell ? "the desktop's shell" : "no desktop shell");
        ASSERT_NO_FATAL_FAILURE(Install());
        DeleteFileW(log_.c_str());
        extraEnvironment_ = DoubleEnvironment(L"300");
        if (!shell)
            extraEnvironment_.push_back({L"PRUMO_TEST_NO_DESKTOP_SHELL", L"1"});
        const auto bundle = Bundle::Complete();
        const Run run = Prumo(L"/papel cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
        EXPECT_EQ(shell ? 0u : 4u, run.exitCode) << run.output;
        if (shell) {
            EXPECT_TRUE(WaitUntil([&] { return StartedWith("cliente3.ovpn").has_value(); }, 15s)) << "never started";
            EXPECT_EQ(std::vector<std::string>{"explorer.exe"}, Parents());
        } else {
            EXPECT_NE(std::string::npos, Log().find("Prumo: Não foi possível iniciar o OpenVPN GUI (nenhum shell da "
                                                    "área de trabalho o iniciou como a pessoa da área de trabalho"))
                << Log();
            EXPECT_EQ(std::string::npos, Log().find("foi iniciado com a conta")) << Log();
            EXPECT_TRUE(ParentIds().empty()) << "started by process " << ParentIds().front();
            EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));
        }
    }
}

TEST_F(Unattended, TodosWritesTheMachinesRunValueAndLeavesTheAccountsAlone)
{
    const std::wstring machineRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"--PAPEL Servidor -todos" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, run.exitCode) << run.output;
    wchar_t data[512] = L"";
    DWORD size = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, machineRun.c_str(), L"OpenVPN", RRF_RT_REG_SZ, nullptr,
                                          data, &size));
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect server.ovpn", std::wstring(data));
    EXPECT_FALSE(RunValue());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machineRun.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"OpenVPN");
        RegCloseKey(key);
    }
}

// A command line, the exit code it ends with, and words it says.
struct CommandCase {
    const char* what;
    std::wstring arguments;
    DWORD exitCode;
    std::string said;
};

TEST_F(Unattended, FailuresEndWithTheirExitCodeAndTheirWordsInTheLog)
{
    const auto bundle = Bundle::AllBut(9);
    const CommandCase cases[] = {
        {"a client without the server's address", L"/papel Cliente3", 2, "Atenção: Informe todos os dados!"},
        {"a missing bundle item", L"/papel Cliente3 /servidor 10.8.0.1", 3, "Prumo: Resource 9 not found."},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(log_.c_str());
        const Run run = Prumo(c.arguments + LogSwitch(), bundle->path());
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_NE(std::string::npos, Log().find(c.said)) << Log();
        ExpectNothingWritten();
    }
}

// What stops before the save writes anything ends with its exit code, and changes nothing:
// an executable at a drive's root, a log among the files the save writes or with a second
// name, a bundle item that is a pipe.
TEST_F(Unattended, WhatCannotBeSavedEndsWithItsCodeAndChangesNothing)
{
    const auto bundle = Bundle::Complete();
    const std::wstring rootExe = L"C:\\openvpn-gui.exe";
    ASSERT_TRUE(CopyFileW(kExecutable.c_str(), rootExe.c_str(), FALSE));
    const std::wstring linked = work_ / L"linked.log";
    ASSERT_TRUE(WriteWhole(work_ / L"named.log", "earlier lines\r\n"));
    ASSERT_TRUE(CreateHardLinkW(linked.c_str(), (work_ / L"named.log").c_str(), nullptr));
    const std::wstring client = L"/papel Cliente3 /servidor 10.8.0.1";
    const CommandCase cases[] = {
        {"an executable at a drive's root", client + L" /openvpn " + rootExe + LogSwitch(), 2,
         "Atenção: O openvpn-gui.exe deve estar na pasta bin de uma instalação do OpenVPN"},
        {"a log inside config", client + L" /log \"" + kConfig + L"\\cliente3.key\"", 1,
         "fica dentro da pasta " + prumo::win32::Narrow(kConfig)},
        {"a log in a folder below config", client + L" /log \"" + kConfig + L"\\logs\\prumo.log\"", 1,
         "fica dentro da pasta"},
        {"a log with a second name", client + L" /log \"" + linked + L"\"", 1, "mais de um nome"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(log_.c_str());
        const Run run = Prumo(c.arguments, bundle->path());
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << run.output;
        ExpectNothingWritten();
        EXPECT_FALSE(Exists(L"C:\\config"));
    }
    EXPECT_EQ("earlier lines\r\n", ReadWhole(linked));
    DeleteFileW(rootExe.c_str());

    // A pipe where an item should be: refused, not waited on for ever.
    const std::wstring pipeBundle = HostPath("PRUMO_FIFO_BUNDLE");
    ASSERT_FALSE(pipeBundle.empty()) << "PRUMO_FIFO_BUNDLE names a folder whose 9.pem is a pipe";
    for (int item : {1, 10})
        ASSERT_TRUE(WriteWhole(pipeBundle + L"\\" + std::to_wstring(item) + L".pem", ItemBytes(item)));
    DeleteFileW(log_.c_str());
    const auto start = std::chrono::steady_clock::now();
    const Run run = Prumo(client + LogSwitch(), pipeBundle);
    EXPECT_EQ(3u, run.exitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 45s);
    EXPECT_NE(std::string::npos, Log().find("Resource 9 is not a file.")) << Log();
    ExpectNothingWritten();
}

// A save killed after each change of its set: the next start puts the earlier set back
// whole, says so, and nothing of the killed save stays; then a save goes through whole.
class KilledSave : public Unattended {
protected:
    // Starts a client 3 save that stops where `halt` says; its process, once it got there.
    HANDLE StartHalted(const std::wstring& halt, const std::wstring& address, const std::wstring& bundle,
                       const std::wstring& log)
    {
        return StartHaltedWith(L"/papel Cliente3 /servidor " + address, halt, bundle, log);
    }

    // The same for any command line.
    HANDLE StartHaltedWith(const std::wstring& arguments, const std::wstring& halt, const std::wstring& bundle,
                           const std::wstring& log)
    {
        std::vector<EnvironmentChange> environment = Environment(bundle);
        environment.push_back({L"PRUMO_TEST_HALT_AFTER_CHANGE", halt});
        HANDLE process = StartProcess(L"\"" + HostPath("PRUMO_EXE") + L"\" " + arguments + L" /log \"" + log + L"\"",
                                      environment);
        EXPECT_TRUE(process) << GetLastError();
        if (!process)
            return nullptr;
        const std::wstring event = L"Local\\PrumoTestHalted-" + std::to_wstring(GetProcessId(process));
        EXPECT_TRUE(WaitUntil(
            [&] {
                HANDLE halted = OpenEventW(SYNCHRONIZE, FALSE, event.c_str());
                if (halted)
                    CloseHandle(halted);
                return halted != nullptr;
            },
            30s))
            << "the save did not reach change " << prumo::win32::Narrow(halt);
        return process;
    }

    // An earlier client 3 set, without its certificate, and an administrator's own copies.
    std::map<std::wstring, std::string> LayOutEarlierSet()
    {
        std::map<std::wstring, std::string> earlier{{L"ca.crt", "old ca"},
                                                    {L"cliente3.key", "old key"},
                                                    {L"cliente3.ovpn", "old profile"},
                                                    {L"cliente3.ovpn.2024-05.bak", "the administrator's"},
                                                    {L"cliente3.key.2023-12.tmp", "the administrator's"}};
        for (const auto& [name, bytes] : earlier)
            EXPECT_TRUE(WriteWhole(kConfig + L"\\" + name, bytes));
        return earlier;
    }

    std::map<std::wstring, std::string> ConfigFiles() const
    {
        std::map<std::wstring, std::string> found;
        for (const std::wstring& name : ConfigNames())
            found[name] = ReadWhole(kConfig + L"\\" + name);
        return found;
    }
};

// Killed at each change of the set, the four files and the Run value (an earlier role's log-on
// start), the next start puts both back as they were.
TEST_F(KilledSave, TheNextStartPutsTheEarlierSetBackWhole)
{
    const auto bundle = Bundle::Complete();
    const auto lacking = Bundle::AllBut(10);  // the next start stops after putting things right
    const std::wstring earlierStart = L"\"" + kExecutable + L"\" --connect cliente2.ovpn";
    for (int changed = 0; changed <= 5; ++changed) {
        SCOPED_TRACE("killed after change " + std::to_string(changed) + " of 5");
        ASSERT_NO_FATAL_FAILURE(Install());
        const auto earlier = LayOutEarlierSet();
        ASSERT_TRUE(WriteUserString(kRunKey, kRunValue, earlierStart));
        HANDLE process = StartHalted(std::to_wstring(changed), L"10.8.0.1", bundle->path(), work_ / L"killed.log");
        ASSERT_TRUE(process);
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 15000);
        CloseHandle(process);
        EXPECT_TRUE(ConfigNames().count(L"Prumo.journal"));

        DeleteFileW(log_.c_str());
        const Run next = Prumo(L"/papel Cliente3 /servidor 10.8.0.2" + LogSwitch(), lacking->path());
        EXPECT_EQ(3u, next.exitCode);
        EXPECT_NE(std::string::npos, Log().find("Uma gravação anterior foi interrompida no meio")) << Log();
        EXPECT_NE(std::string::npos, Log().find("Resource 10 not found")) << Log();
        EXPECT_EQ(earlier, ConfigFiles());
        EXPECT_EQ(prumo::win32::Narrow(earlierStart), prumo::win32::Narrow(RunValue().value_or(L"<absent>")));
    }
    // And from there a save goes through whole.
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.2" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, run.exitCode) << run.output;
    const std::set<std::wstring> expected{L"ca.crt", L"cliente3.crt", L"cliente3.key", L"cliente3.ovpn",
                                          L"cliente3.ovpn.2024-05.bak", L"cliente3.key.2023-12.tmp"};
    EXPECT_EQ(expected, ConfigNames());
    EXPECT_EQ(ItemBytes(10), ReadWhole(kConfig + L"\\cliente3.key"));
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));
}

// /remover killed at each change before its set is in (four files, then the Run value): the
// next start gives back the saved role whole, its log-on start with it.
TEST_F(KilledSave, ARemovalKilledMidwayLeavesTheRoleWhole)
{
    const auto bundle = Bundle::Complete();
    const auto lacking = Bundle::AllBut(10);
    for (int changed = 0; changed <= 5; ++changed) {
        SCOPED_TRACE("killed after change " + std::to_string(changed) + " of 5");
        ASSERT_NO_FATAL_FAILURE(Install());
        const Run saved = Prumo(L"/papel Cliente3 /servidor 10.8.0.1", bundle->path());
        ASSERT_EQ(0u, saved.exitCode) << saved.output;
        const auto role = ConfigFiles();
        const std::optional<std::wstring> start = RunValue();
        ASSERT_TRUE(start);

        HANDLE process = StartHaltedWith(L"/remover", std::to_wstring(changed), emptyBundle_.path(),
                                         work_ / L"killed.log");
        ASSERT_TRUE(process);
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 15000);
        CloseHandle(process);

        DeleteFileW(log_.c_str());
        const Run next = Prumo(L"/papel Cliente3 /servidor 10.8.0.1" + LogSwitch(), lacking->path());
        EXPECT_EQ(3u, next.exitCode);
        EXPECT_NE(std::string::npos, Log().find("Uma gravação anterior foi interrompida no meio")) << Log();
        EXPECT_EQ(role, ConfigFiles());
        EXPECT_EQ(start, RunValue());
    }
}

// Two saves into one installation at once: the second waits for the first, both say how
// they ended, and the set is the second's, whole.
TEST_F(KilledSave, ASecondSaveAtOnceWaitsItsTurn)
{
    const auto bundle = Bundle::Complete();
    LayOutEarlierSet();
    const std::wstring firstLog = work_ / L"first.log";
    HANDLE first = StartHalted(L"2:3000", L"10.8.0.1", bundle->path(), firstLog);
    ASSERT_TRUE(first);
    DeleteFileW(log_.c_str());
    const Run second = Prumo(L"/papel Cliente3 /servidor 10.8.0.2" + LogSwitch(), bundle->path());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 30000));
    DWORD firstCode = 0xFFFFFFFF;
    GetExitCodeProcess(first, &firstCode);
    CloseHandle(first);

    EXPECT_EQ(0u, firstCode) << ReadWhole(firstLog);
    EXPECT_EQ(0u, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, Log().find("Outra gravação do Prumo está em andamento")) << Log();
    EXPECT_NE(std::string::npos, ReadWhole(kConfig + L"\\cliente3.ovpn").find("remote 10.8.0.2 8899\r\n"));
    const std::set<std::wstring> expected{L"ca.crt", L"cliente3.crt", L"cliente3.key", L"cliente3.ovpn",
                                          L"cliente3.ovpn.2024-05.bak", L"cliente3.key.2023-12.tmp"};
    EXPECT_EQ(expected, ConfigNames());
    EXPECT_EQ(ItemBytes(9), ReadWhole(kConfig + L"\\cliente3.crt"));
}

// Wine's own firewall classes take every call, keep nothing and list nothing: the save does
// not crash, ends with exit 4 and says what it could not confirm.
TEST_F(Unattended, WithWinesOwnFirewallTheServerSaveSaysWhatItCouldNotConfirm)
{
    const prumo::testing::WinesOwnFirewall winesOwn;
    ASSERT_TRUE(winesOwn.Undone()) << "PRUMO_FIREWALL_DOUBLE names the double, registered in this prefix";
    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel Servidor /porta 1194" + LogSwitch(), bundle->path());
    EXPECT_EQ(4u, run.exitCode) << run.output;
    const std::string log = Log();
    for (const std::string& said :
         {std::string("Atenção: Não foi possível confirmar que a porta TCP 1194 do servidor está liberada no Firewall "
                      "do Windows: o firewall não informa que regras tem ("),
          FirewallAddCommand("1194"), ResultNote(kExitIncomplete)})
        EXPECT_NE(std::string::npos, log.find(said)) << said << "\n" << log;
    EXPECT_EQ(ItemBytes(4), ReadWhole(kConfig + L"\\server.key"));
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect server.ovpn", RunValue().value_or(L""));
}

// The way back: what the save placed goes, what was there before stays, and the running
// OpenVPN GUI ends the profile's tunnel first.
TEST_F(Unattended, RemoverLeavesTheMachineAsItWasBeforeTheSave)
{
    ASSERT_TRUE(WriteWhole(kConfig + L"\\leia-me.txt", "o ca.crt da sede\r\n"));
    const std::wstring plain = L"\"" + kExecutable + L"\"";
    ASSERT_TRUE(WriteUserString(kRunKey, L"OpenVPN-GUI", plain));
    const auto before = ConfigFiles();
    ASSERT_NO_FATAL_FAILURE(StartRunningGui());
    const auto bundle = Bundle::Complete();
    const Run saved = Prumo(L"/papel Cliente3 /servidor 10.8.0.1", bundle->path());
    ASSERT_EQ(0u, saved.exitCode) << saved.output;
    ASSERT_TRUE(StartedWith("cliente3.ovpn"));
    ASSERT_NE(plain, ReadUserString(kRunKey, L"OpenVPN-GUI").value_or(L""));

    const std::size_t from = Events().size();
    const Run removed = Prumo(L"/remover" + LogSwitch(), emptyBundle_.path());
    EXPECT_EQ(0u, removed.exitCode) << removed.output;
    EXPECT_TRUE(removed.windows.empty());
    EXPECT_EQ(before, ConfigFiles());
    EXPECT_FALSE(RunValue()) << prumo::win32::Narrow(RunValue().value_or(L""));
    EXPECT_EQ(prumo::win32::Narrow(plain), prumo::win32::Narrow(ReadUserString(kRunKey, L"OpenVPN-GUI").value_or(L"")));
    const std::vector<GuiEvent> events = Events();
    const auto asked = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(), [](const GuiEvent& e) {
        return e.kind == "copydata" && e.details == std::vector<std::string>{"disconnect", "cliente3"};
    });
    EXPECT_NE(events.end(), asked) << "the running GUI was not asked to disconnect cliente3";
    EXPECT_TRUE(Has(events, from, "stopped", "cliente3.ovpn"));
    for (const std::string& step : {std::string("O OpenVPN GUI em execução desconectou o perfil cliente3."),
                                    "Arquivo removido: " + prumo::win32::Narrow(kConfig) + "\\cliente3.key",
                                    std::string("Confirmação: Configurações removidas com sucesso!"),
                                    std::string("Resultado: 0 (concluído)")})
        EXPECT_NE(std::string::npos, Log().find(step)) << step << "\n" << Log();

    // Again: nothing of ours is left, which is no failure.
    DeleteFileW(log_.c_str());
    const Run again = Prumo(L"/remover" + LogSwitch(), emptyBundle_.path());
    EXPECT_EQ(0u, again.exitCode) << again.output;
    EXPECT_NE(std::string::npos, Log().find("Nada a remover")) << Log();
    EXPECT_EQ(before, ConfigFiles());
}

// A journal planted in config that names a file outside it, as a killed set would leave it:
// the save stops naming it (exit 3), and the outside file and its "kept" copy stay as they were.
TEST_F(Unattended, APlantedJournalNamingAnOutsideFileLeavesItAlone)
{
    const std::wstring outside = work_ / L"win.ini";
    ASSERT_TRUE(WriteWhole(outside, "[fonts]\r\n"));
    ASSERT_TRUE(WriteWhole(outside + L".9-0.bak", "planted\r\n"));
    const std::string target = prumo::win32::Narrow(outside);
    prumo::SetChanges planted;
    planted.push_back(prumo::FileReplacement(target, target + ".9-0.tmp", target + ".9-0.bak", true));
    const std::string journal = prumo::JournalHead(planted) + prumo::kJournalReplacing;
    const std::wstring journalPath = kConfig + L"\\Prumo.journal";
    ASSERT_TRUE(WriteWhole(journalPath, journal));

    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos,
              Log().find(FillIn(texts::kDistrustedJournal, {prumo::win32::Narrow(journalPath), target})))
        << Log();
    EXPECT_EQ("[fonts]\r\n", ReadWhole(outside));
    EXPECT_EQ("planted\r\n", ReadWhole(outside + L".9-0.bak"));
    EXPECT_EQ(journal, ReadWhole(journalPath));
    EXPECT_EQ(std::set<std::wstring>{L"Prumo.journal"}, ConfigNames());
    EXPECT_FALSE(RunValue());
}

// A finished save's journal that cannot be removed (a program holds it open): the next save stops
// saying so (exit 3), and neither takes the journal again nor writes after it.
TEST_F(Unattended, AFinishedJournalThatCannotBeRemovedStopsTheSave)
{
    const std::wstring journalPath = kConfig + L"\\Prumo.journal";
    const std::string journal =
        prumo::JournalHead(prumo::SetChanges{}) + prumo::kJournalReplacing + prumo::kJournalCommitted;
    ASSERT_TRUE(WriteWhole(journalPath, journal));
    const prumo::win32::UniqueHandle held = prumo::win32::OwnFile(
        CreateFileW(journalPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(3u, run.exitCode) << run.output;
    const std::string text = FillIn(texts::kJournalNotRemoved, {prumo::win32::Narrow(journalPath), ""});
    EXPECT_NE(std::string::npos, Log().find(text.substr(0, text.find('(')))) << Log();
    EXPECT_EQ(journal, ReadWhole(journalPath));
    EXPECT_EQ(std::set<std::wstring>{L"Prumo.journal"}, ConfigNames());
    EXPECT_FALSE(RunValue());
}

// A folder under the lock's name is no save in progress: the save stops at once saying what it
// is, rather than waiting its 30 s and calling the installation busy at every save.
TEST_F(Unattended, AFolderNamedLikeTheLockStopsTheSaveAtOnce)
{
    ASSERT_TRUE(CreateDirectoryW((kConfig + L"\\Prumo.lock").c_str(), nullptr));
    const auto bundle = Bundle::Complete();
    const ULONGLONG start = GetTickCount64();
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_LT(GetTickCount64() - start, 20000u) << "waited for a lock nobody holds";
    EXPECT_EQ(3u, run.exitCode) << run.output;
    const std::string text =
        FillIn(texts::kLockIsAFolder, {prumo::win32::Narrow(kConfig + L"\\Prumo.lock")});
    EXPECT_NE(std::string::npos, Log().find(text.substr(0, text.find(" Nothing")))) << Log();
    EXPECT_EQ(std::set<std::wstring>{L"Prumo.lock"}, ConfigNames());
    RemoveDirectoryW((kConfig + L"\\Prumo.lock").c_str());
}

// A log among the bundle's items would spoil them: refused as a usage error, nothing written.
TEST_F(Unattended, ALogInTheBundleFolderIsRefused)
{
    const auto bundle = Bundle::Complete();
    const std::wstring item = bundle->path() + L"\\1.pem";
    const std::string before = ReadWhole(item);
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.1 /log \"" + item + L"\"", bundle->path());
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_EQ(before, ReadWhole(item));
    EXPECT_TRUE(ConfigNames().empty());
}

// An openvpn-gui.exe that is no program: the desktop's shell takes it and starts nothing, so
// the save waits to see OpenVPN GUI running, then says it did not (exit 4), never done.
TEST_F(Unattended, AnOpenVpnGuiThatIsNoProgramIsReportedNotConfirmed)
{
    ASSERT_TRUE(WriteWhole(kExecutable, "not a program\r\n"));
    const auto bundle = Bundle::Complete();
    const Run run = Prumo(L"/papel Cliente3 /servidor 10.8.0.1" + LogSwitch(), bundle->path());
    EXPECT_EQ(4u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, Log().find(FillIn(texts::kCannotStartGui,
                                                   {FillIn(texts::kGuiNotSeenRunning,
                                                           {std::to_string(prumo::kStartedWaitMs / 1000)})})))
        << Log();
    EXPECT_EQ(std::string::npos, Log().find(texts::kSaved)) << Log();
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));
}

// The program by another spelling: the save writes its plain path, and /remover finds a value
// of ours by the file it starts, whatever its spelling.
TEST_F(Unattended, PathsAreTheFilesTheyNameNotTheirSpelling)
{
    const std::wstring spelled = kDefaultRoot + L"\\BIN\\.\\..\\bin\\openvpn-gui.exe";
    const auto bundle = Bundle::Complete();
    const Run saved = Prumo(L"/papel Cliente3 /servidor 10.8.0.1 /openvpn \"" + spelled + L"\"", bundle->path());
    ASSERT_EQ(0u, saved.exitCode) << saved.output;
    EXPECT_EQ(L"\"" + kExecutable + L"\" --connect cliente3.ovpn", RunValue().value_or(L""));

    ASSERT_TRUE(WriteUserString(kRunKey, kRunValue, L"\"" + spelled + L"\" --connect cliente3.ovpn"));
    const Run removed = Prumo(L"/remover" + LogSwitch(), emptyBundle_.path());
    EXPECT_EQ(0u, removed.exitCode) << removed.output << Log();
    EXPECT_FALSE(RunValue()) << prumo::win32::Narrow(RunValue().value_or(L""));
    EXPECT_TRUE(ConfigNames().empty());
}

// /verificar as an endpoint manager's detection runs it, on what a real save left: whole,
// then with the tunnel's log, then broken. It changes nothing.
class Verificar : public Unattended {
protected:
    // What OpenVPN GUI logs for the profile: %USERPROFILE%\OpenVPN\log\<profile>.log.
    std::wstring GuiLog(const std::wstring& profile) const
    {
        wchar_t home[MAX_PATH] = L"";
        GetEnvironmentVariableW(L"USERPROFILE", home, MAX_PATH);
        const std::wstring folder = std::wstring(home) + L"\\OpenVPN\\log";
        CreateDirectoryW((std::wstring(home) + L"\\OpenVPN").c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder + L"\\" + profile + L".log";
    }

    Run Check(const std::wstring& switches = {})
    {
        DeleteFileW(log_.c_str());
        const auto before = ConfigNames();
        const std::optional<std::wstring> start = RunValue();
        Run run = Prumo(L"/verificar" + switches + LogSwitch(), emptyBundle_.path());
        EXPECT_EQ(before, ConfigNames()) << "/verificar changed the config folder";
        EXPECT_EQ(start, RunValue()) << "/verificar changed the log-on start";
        return run;
    }

    static bool Says(const Run& run, const std::string& line) { return run.output.find(line) != std::string::npos; }
};

TEST_F(Verificar, AWholeClientThenItsTunnelThenAMissingKey)
{
    const std::wstring tunnelLog = GuiLog(L"cliente3");
    DeleteFileW(tunnelLog.c_str());
    const auto bundle = Bundle::Complete();
    ASSERT_EQ(0u, Prumo(L"/papel Cliente3 /servidor 10.8.0.1", bundle->path()).exitCode);

    Run run = Check();
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " ok papel cliente3.ovpn: Cliente3 em " + prumo::win32::Narrow(kConfig) +
                              ", servidor 10.8.0.1, porta 8899\r\n"))
        << run.output;
    EXPECT_TRUE(Says(run, " ok arquivo cliente3.key: a chave privada do certificado cliente3.crt")) << run.output;
    EXPECT_FALSE(Says(run, " falha ") || Says(run, " atenção ")) << run.output;
    EXPECT_EQ(run.output, ReadWhole(log_)) << "the console and the log tell the same";

    ASSERT_TRUE(WriteWhole(tunnelLog, "2026-12-14 20:49:16 OpenVPN 2.6.14 Windows-MSVC [SSL (OpenSSL)] [LZO]\r\n"
                                      "2026-12-14 20:49:17 Initialization Sequence Completed\r\n"));
    run = Check();
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " ok túnel cliente3.ovpn: conectou em 2026-12-14 20:49:17 (Initialization Sequence "
                          "Completed), segundo " +
                              prumo::win32::Narrow(tunnelLog)))
        << run.output;

    ASSERT_TRUE(WriteWhole(tunnelLog, "2026-12-14 20:49:16 OpenVPN 2.6.14 Windows-MSVC [SSL (OpenSSL)] [LZO]\r\n"
                                      "2026-12-14 20:50:16 TLS Error: TLS handshake failed\r\n"));
    run = Check();
    EXPECT_EQ(4u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " atenção túnel cliente3.ovpn: a última partida falhou em 2026-12-14 20:50:16: TLS Error: "
                          "TLS handshake failed"))
        << run.output;
    DeleteFileW(tunnelLog.c_str());

    ASSERT_TRUE(DeleteFileW((kConfig + L"\\cliente3.key").c_str()));
    run = Check();
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " falha arquivo cliente3.key: não encontrado: " + prumo::win32::Narrow(kConfig) +
                              "\\cliente3.key"))
        << run.output;
}

TEST_F(Verificar, ACertificateEndingIn10DaysAsksForAttention)
{
    const auto bundle = Bundle::Complete();
    ASSERT_TRUE(WriteWhole(bundle->path() + L"\\5.pem",
                           prumo::testing::TestPkiFile(L"variants\\cliente1-ends-in-10-days.crt")));
    ASSERT_EQ(0u, Prumo(L"/papel Cliente1 /servidor 10.8.0.1", bundle->path()).exitCode);
    Run run = Check();
    EXPECT_EQ(4u, run.exitCode) << run.output;
    const std::size_t told = run.output.find(" atenção arquivo cliente1.crt: CN=cliente1 vence em ");
    ASSERT_NE(std::string::npos, told) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(" UTC, daqui a 10 dia(s): gere certificados novos", told)) << run.output;
    // Nine days ahead is not yet close enough.
    run = Check(L" /dias 9");
    EXPECT_EQ(0u, run.exitCode) << run.output;
}

TEST_F(Verificar, AServerWhoseRuleWasDeletedIsBroken)
{
    const auto bundle = Bundle::Complete();
    ASSERT_EQ(0u, Prumo(L"/papel Servidor", bundle->path()).exitCode);
    Run run = Check();
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " ok firewall: a regra \"Prumo - Servidor OpenVPN\" libera a porta TCP 8899")) << run.output;

    ASSERT_TRUE(DeleteFileW(firewallRules_.c_str()));
    run = Check();
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_TRUE(Says(run, " falha firewall: nenhuma regra do Prumo libera a porta TCP 8899")) << run.output;
}

TEST_F(Verificar, NoRoleIsOneLineAndExit5)
{
    const Run run = Check();
    EXPECT_EQ(5u, run.exitCode) << run.output;
    EXPECT_EQ(1, std::count(run.output.begin(), run.output.end(), '\n')) << run.output;
    EXPECT_TRUE(Says(run, " falha papel: nenhum perfil gravado pelo Prumo em " + prumo::win32::Narrow(kConfig)))
        << run.output;
}

TEST_F(Unattended, RemoverMeetingAHeldKeyEndsWithThreeAndKeepsEveryFile)
{
    const auto bundle = Bundle::Complete();
    const Run saved = Prumo(L"/papel Cliente3 /servidor 10.8.0.1", bundle->path());
    ASSERT_EQ(0u, saved.exitCode) << saved.output;
    const auto before = ConfigFiles();
    const std::optional<std::wstring> value = RunValue();
    ASSERT_TRUE(value);
    // Held as an editor or a scanner holds it: read, without sharing it for deletion.
    HANDLE held = CreateFileW((kConfig + L"\\cliente3.key").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const std::size_t from = Events().size();
    const Run removed = Prumo(L"/remover" + LogSwitch(), emptyBundle_.path());
    CloseHandle(held);
    EXPECT_EQ(3u, removed.exitCode) << removed.output;
    EXPECT_EQ(before, ConfigFiles());
    EXPECT_EQ(value, RunValue());
    EXPECT_FALSE(Has(Events(), from, "copydata", "disconnect")) << "the GUI was asked before the check";
    EXPECT_NE(std::string::npos, Log().find("Cannot delete file")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Resultado: 3 (falha ao remover; tudo ficou como estava)")) << Log();
}

TEST_F(Unattended, HelpAndUsageErrorsPrintTheUsage)
{
    const CommandCase cases[] = {
        {"help", L"/?", 0, "Uso:\r\n  Prumo.exe /papel <Servidor|Cliente1"},
        {"an unknown switch", L"/papel Cliente3 /bogus", 1, "Opção desconhecida: \"/bogus\"."},
        {"an unknown role", L"/papel Cliente11", 1, "Papel desconhecido: \"Cliente11\"."},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Run run = Prumo(c.arguments, emptyBundle_.path());
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Códigos de saída:")) << run.output;
        EXPECT_TRUE(run.windows.empty());
        ExpectNothingWritten();
    }
}

// /servico with a stand-in OpenVPNService of our own, installed for each test: it logs the
// profiles it finds in the automatic-start folder each time it starts.
class OpenVpnService : public Unattended {
protected:
    void SetUp() override
    {
        Unattended::SetUp();
        ASSERT_FALSE(HostPath("PRUMO_SERVICE_STANDIN").empty()) << "PRUMO_SERVICE_STANDIN names the stand-in service";
        ASSERT_TRUE(CreateDirectoryW(autostart_.c_str(), nullptr)) << GetLastError();
    }

    std::unique_ptr<StandInService> InstallService(bool neverRunning = false)
    {
        auto service = std::make_unique<StandInService>(HostPath("PRUMO_SERVICE_STANDIN"), autostart_, serviceLog_,
                                                        neverRunning);
        EXPECT_TRUE(service->Installed()) << "CreateServiceW failed: " << service->Error();
        return service;
    }

    // What the stand-in logged from line `from` on, its process numbers left out.
    std::vector<std::string> Logged(std::size_t from = 0) const
    {
        std::vector<std::string> lines = ServiceLog(serviceLog_);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        for (std::string& line : lines) {
            if (line.starts_with("start ") || line.starts_with("stop "))
                line = line.substr(0, line.find(' '));
        }
        return lines;
    }

    std::wstring autostart_ = kRoot + L"\\config-auto";
    std::wstring serviceLog_ = work_ / L"service.log";
};

// /verificar of a role the service runs: whole while the service runs and starts with Windows;
// broken once it is stopped and set to start only by hand.
TEST_F(OpenVpnService, VerificarTellsAServiceSetToManual)
{
    const auto service = InstallService();
    const auto bundle = Bundle::Complete();
    ASSERT_EQ(0u, Prumo(L"/papel Cliente3 /servidor 10.3.3.3 /servico", bundle->path()).exitCode);
    Run run = Prumo(L"/verificar" + LogSwitch(), emptyBundle_.path());
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find(" ok serviço OpenVPNService: instalado, inicia com o Windows e está em execução"))
        << run.output;

    ASSERT_TRUE(StandInService::StopAndSetManual());
    run = Prumo(L"/verificar", emptyBundle_.path());
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(" falha serviço OpenVPNService: o serviço OpenVPNService não inicia "
                                                 "com o Windows: sc config OpenVPNService start= auto"))
        << run.output;
}

TEST_F(OpenVpnService, ServicoHandsTheProfileToTheServiceAndRestartsItOnEachSave)
{
    const auto service = InstallService();
    // An earlier log-on setup of the same role, which the service must not run twice.
    ASSERT_TRUE(WriteWhole(kConfig + L"\\cliente3.ovpn", "earlier profile"));
    ASSERT_TRUE(WriteUserString(kRunKey, kRunValue, L"\"" + kExecutable + L"\" --connect cliente3.ovpn"));
    const auto bundle = Bundle::Complete();

    const Run first = Prumo(L"/papel Cliente3 /servidor 10.3.3.3 /servico" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, first.exitCode) << first.output;
    EXPECT_EQ(SERVICE_AUTO_START, StandInService::StartType());
    EXPECT_EQ((std::vector<std::string>{"start", "profile cliente3.ovpn\tremote 10.3.3.3 8899", "running"}), Logged());
    EXPECT_FALSE(RunValue()) << prumo::win32::Narrow(RunValue().value_or(L""));
    EXPECT_EQ((std::set<std::wstring>{L"ca.crt", L"cliente3.crt", L"cliente3.key"}), ConfigNames());
    EXPECT_EQ(std::vector<std::wstring>{L"cliente3.ovpn"}, Names(autostart_));
    EXPECT_NE(std::string::npos, Log().find("inicia o perfil cliente3.ovpn agora")) << Log();

    const std::size_t before = Logged().size();
    DeleteFileW(log_.c_str());
    const Run second = Prumo(L"/papel Cliente3 /servidor 10.4.4.4 /servico" + LogSwitch(), bundle->path());
    EXPECT_EQ(0u, second.exitCode) << second.output;
    EXPECT_EQ((std::vector<std::string>{"stop", "start", "profile cliente3.ovpn\tremote 10.4.4.4 8899", "running"}),
              Logged(before));
}

// A service that hangs in its start, and none at all: the files stay, the log says what
// failed and how to start the service by hand, exit 4.
TEST_F(OpenVpnService, AServiceThatDoesNotRunEndsWithExit4AndItsText)
{
    const auto bundle = Bundle::Complete();
    struct Case {
        const char* what;
        bool install;
        std::string said;
    };
    for (const Case& c : {Case{"never running", true, "não entrou em execução em 20 s"},
                          Case{"no service", false, "não está instalado"}}) {
        SCOPED_TRACE(c.what);
        const auto service = c.install ? InstallService(true) : nullptr;
        DeleteFileW(log_.c_str());
        const auto started = std::chrono::steady_clock::now();
        const Run run = Prumo(L"/papel Cliente3 /servidor 10.3.3.3 /servico" + LogSwitch(), bundle->path());
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(4u, run.exitCode) << run.output;
        EXPECT_LT(took, 40s) << "the wait for running is bounded at 20 s";
        EXPECT_NE(std::string::npos, Log().find(c.said)) << Log();
        EXPECT_NE(std::string::npos, Log().find("sc start OpenVPNService")) << Log();
        EXPECT_NE(std::string::npos, Log().find("Resultado: 4")) << Log();
        EXPECT_EQ(std::vector<std::wstring>{L"cliente3.ovpn"}, Names(autostart_));
        EXPECT_TRUE(ConfigNames().count(L"cliente3.key"));
    }
}

// The server, the main use of /servico: the service starts its profile, its port is let in
// through the firewall (the tests' double), and OpenVPN GUI is not started. /remover then
// takes the profile from the automatic-start folder with the rest, closes the port, and
// restarts the service without it.
TEST_F(OpenVpnService, AServerWithServicoOpensItsPortAndRemoverTakesItAllBack)
{
    const auto service = InstallService();
    const auto bundle = Bundle::Complete();
    const Run saved = Prumo(L"/papel Servidor /porta 1194 /servico" + LogSwitch(), bundle->path());
    ASSERT_EQ(0u, saved.exitCode) << saved.output << Log();
    EXPECT_EQ((std::vector<std::string>{"start", "profile server.ovpn\t", "running"}), Logged());
    EXPECT_EQ(std::vector<prumo::testing::KeptRule>{prumo::testing::ServerRuleKept(
                  texts::kFirewallRuleName, texts::kFirewallRuleDescription, texts::kFirewallRuleGrouping, "1194")},
              prumo::testing::KeptRules(firewallRules_));
    EXPECT_EQ(std::string::npos, Log().find("OpenVPN GUI iniciado")) << Log();
    EXPECT_FALSE(RunValue());

    const std::size_t before = Logged().size();
    DeleteFileW(log_.c_str());
    const Run removed = Prumo(L"/remover" + LogSwitch(), emptyBundle_.path());
    EXPECT_EQ(0u, removed.exitCode) << removed.output << Log();
    EXPECT_TRUE(Names(autostart_).empty());
    EXPECT_TRUE(ConfigNames().empty()) << Log();
    EXPECT_TRUE(prumo::testing::KeptRules(firewallRules_).empty());
    EXPECT_EQ((std::vector<std::string>{"stop", "start", "running"}), Logged(before));
    EXPECT_NE(std::string::npos, Log().find(texts::kNoteServiceRestartedWithout)) << Log();
}

// The DPI the run's Wine prefix is set to (PRUMO_DPI), 96 when unset.
int PrefixDpi()
{
    const char* value = std::getenv("PRUMO_DPI");
    return value && *value ? std::atoi(value) : layout::kDesignDpi;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top);
}

// Where a picture differs clearly from its most common colour: the ink of a label's text.
RECT InkOf(const Image& picture)
{
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : picture.pixels)
        ++counts[pixel];
    const std::uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto distance = [&](std::uint32_t pixel) {
        int sum = 0;
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF));
        return sum;
    };
    RECT ink{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (distance(picture.At(x, y)) < 120)
                continue;
            ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                   std::max<LONG>(ink.bottom, y + 1)};
        }
    }
    return ink;
}

Image Crop(const Image& picture, const RECT& area)
{
    Image part;
    if (area.left < 0 || area.top < 0 || area.right > picture.width || area.bottom > picture.height)
        return part;
    part.width = area.right - area.left;
    part.height = area.bottom - area.top;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            part.pixels.push_back(picture.At(x, y));
    }
    return part;
}

// The ink of a label's text in Tahoma of `height` pixels, drawn here as a label draws it.
RECT InkOfText(const std::wstring& text, int height)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(memory, font);
    RECT area{};
    DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_SINGLELINE);
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), area.right, -area.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    Image picture;
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        SetTextColor(memory, RGB(255, 255, 255));
        SetBkMode(memory, TRANSPARENT);
        DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        picture = {area.right, area.bottom, {pixels, pixels + area.right * area.bottom}};
        for (std::uint32_t& pixel : picture.pixels)
            pixel &= 0x00FFFFFF;
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    SelectObject(memory, oldFont);
    DeleteObject(font);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return InkOf(picture);
}

// The window as the layout table has it at `dpi`, read back from the real window: each
// control's place in its parent within a pixel, labels at least as wide (they grow to fit
// their text), the aligned panels along the client area. Every label's text fits it in the
// table's font, and shows whole on the screen in that font: its ink is as wide and as high
// as the same text's drawn here.
void ExpectLaidOutAt(const PrumoApp& app, int dpi)
{
    RECT client;
    GetClientRect(app.Form(), &client);
    const Image window = app.Capture();
    HDC screen = GetDC(nullptr);
    for (const layout::Control& c : layout::kControls) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " DPI");
        layout::Rect expected = layout::ScaledRect(c, dpi);
        if (c.align != layout::Align::None)
            expected.width = client.right;
        if (c.align == layout::Align::Bottom)
            expected.top = client.bottom - expected.height;
        const RECT actual = app.RectInParent(c.name);
        const int width = actual.right - actual.left;
        EXPECT_NEAR(expected.left, actual.left, 1) << Describe(actual);
        EXPECT_NEAR(expected.top, actual.top, 1) << Describe(actual);
        EXPECT_NEAR(expected.height, actual.bottom - actual.top, 1) << Describe(actual);
        if (c.kind != layout::Kind::Label) {
            EXPECT_NEAR(expected.width, width, 1) << Describe(actual);
            continue;
        }
        EXPECT_GE(width, expected.width - 1) << Describe(actual);

        const std::wstring text = WindowText(app.Control(c.name));
        const int height = layout::ScaledFont(c.font, dpi);
        HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
        HGDIOBJ old = SelectObject(screen, font);
        RECT needed{};
        DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(screen, old);
        DeleteObject(font);
        EXPECT_LE(needed.right, width) << prumo::win32::Narrow(text);

        if (!app.Visible(c.name))
            continue;
        const Image part = Crop(window, app.RectInCapture(c.name));
        if (part.pixels.empty()) {
            ADD_FAILURE() << "the label is not on the screen";
            continue;
        }
        const RECT shown = InkOf(part);
        const RECT drawn = InkOfText(text, height);
        EXPECT_NEAR(drawn.right - drawn.left, shown.right - shown.left, 1)
            << prumo::win32::Narrow(text) << ": ink " << Describe(shown) << " on the screen, " << Describe(drawn)
            << " in Tahoma of " << height << " px";
        EXPECT_NEAR(drawn.bottom - drawn.top, shown.bottom - shown.top, 1)
            << prumo::win32::Narrow(text) << ": ink " << Describe(shown) << " on the screen, " << Describe(drawn)
            << " in Tahoma of " << height << " px";
    }
    ReleaseDC(nullptr, screen);
}

// The layout tests run in prefixes of their own at 144 and 192 DPI, and in the others' at 96.
TEST_F(E2e, TheWindowIsLaidOutAtTheScreensDpiAndCentred)
{
    const int dpi = PrefixDpi();
    ASSERT_EQ(dpi, ScreenDpi()) << "the prefix is not at the DPI the run is for";
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));

    RECT client, frame;
    GetClientRect(app().Form(), &client);
    GetWindowRect(app().Form(), &frame);
    const layout::Size size = layout::ScaledClient(dpi);
    EXPECT_NEAR(size.width, client.right, 1);
    EXPECT_NEAR(size.height, client.bottom, 1);
    EXPECT_NEAR((GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2, frame.left, 1) << Describe(frame);
    EXPECT_NEAR((GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, frame.top, 1) << Describe(frame);
    ExpectLaidOutAt(app(), dpi);
    // The address field and its label, hidden at first, are in place too when shown.
    app().Click("rbC1");
    EXPECT_TRUE(app().Visible("edIP"));
    ExpectLaidOutAt(app(), dpi);
}

// On a monitor of another DPI the window takes the suggested rectangle and lays the form out
// anew, fonts included; back on the first, it is as it started.
TEST_F(E2e, ADpiChangeLaysTheFormOutAnew)
{
    const int dpi = PrefixDpi();
    const int other = dpi == 144 ? 192 : 144;
    ASSERT_NO_FATAL_FAILURE(Start(emptyBundle_.path()));
    RECT start;
    GetWindowRect(app().Form(), &start);
    for (const int to : {other, dpi}) {
        SCOPED_TRACE("to " + std::to_string(to) + " DPI");
        // The system suggests the window's size scaled, here at the screen's top left corner
        // so that the whole window stays on the screen.
        const RECT suggested{0, 0, MulDiv(start.right - start.left, to, dpi), MulDiv(start.bottom - start.top, to, dpi)};
        ASSERT_TRUE(app().SendDpiChanged(to, suggested));
        RECT frame;
        GetWindowRect(app().Form(), &frame);
        EXPECT_TRUE(EqualRect(&suggested, &frame)) << Describe(frame);
        ExpectLaidOutAt(app(), to);
    }
    RECT back;
    GetWindowRect(app().Form(), &back);
    EXPECT_EQ(start.right - start.left, back.right - back.left);
    EXPECT_EQ(start.bottom - start.top, back.bottom - back.top);
}

}  // namespace
}  // namespace prumo::e2e
