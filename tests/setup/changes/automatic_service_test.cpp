// A role run by OpenVPN's automatic service (/servico), and the way back, through fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ports/fake_machine.h"
#include "setup/changes/automatic_service.h"
#include "setup/changes/autostart.h"
#include "setup/changes/server_port.h"
#include "setup/commands/unattended.h"
#include "setup/model/profile.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
const std::string kConfigProfile = kRoot + "\\config\\cliente3.ovpn";
const std::string kAutostartProfile = kRoot + "\\config-auto\\cliente3.ovpn";
const std::string kRun = std::string(kRunKey) + "\\";
const std::string kOurCommand = "\"" + kExe + "\" --connect cliente3.ovpn";
constexpr std::size_t kCliente3 = 3;

struct ServiceFixture : ::testing::Test {
    testing::FakeMachine machine;
    UnattendedOptions options;
    RunContext context;

    void SetUp() override
    {
        machine.files[kExe] = "MZ";
        machine.folders.insert(kRoot + "\\config");
        machine.folders.insert(kRoot + "\\config-auto");
        for (int item = 1; item <= 24; ++item)
            machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
        options.role = kCliente3;
        options.servidor = "10.3.3.3";
        options.servico = true;
    }

    int Run()
    {
        Platform platform = machine.platform();
        return RunUnattended(options, platform, context);
    }

    bool Journaled(const std::string& entry) const
    {
        return std::find(machine.journal.begin(), machine.journal.end(), entry) != machine.journal.end();
    }

    std::string LastMessage() const { return machine.shown.empty() ? "<none>" : machine.shown.back().text; }
};

// An earlier log-on setup of the same role: its profile in config and our Run values in
// both hives, beside values that are not ours.
TEST_F(ServiceFixture, TheProfileGoesToTheAutomaticStartFolderAndTheLogOnStartGoes)
{
    machine.files[kConfigProfile] = "earlier profile";
    machine.registry["HKCU\\" + kRun + "OpenVPN"] = kOurCommand;
    machine.registry["HKLM\\" + kRun + "OpenVPN"] = kExe + " --connect cliente3.ovpn";
    machine.registry["HKLM\\" + kRun + "Other"] = kOurCommand;            // not our value's name
    machine.registry["HKCU\\" + kRun + "OpenVPN-GUI"] = "\"" + kExe + "\"";  // the installer's
    const auto untouched = [&] {
        auto kept = machine.registry;
        kept.erase("HKCU\\" + kRun + "OpenVPN");
        kept.erase("HKLM\\" + kRun + "OpenVPN");
        return kept;
    }();
    context.serviceSession = true;  // a deployment agent

    ASSERT_EQ(kExitDone, Run()) << LastMessage();

    // The same profile text, its credential lines still pointing into config.
    EXPECT_EQ(ProfileBytes(CommonBlock(), ClientBlock(kRoot, "cliente3", "10.3.3.3", "8899")),
              machine.files[kAutostartProfile]);
    EXPECT_FALSE(machine.files.count(kConfigProfile));
    for (const char* name : {"ca.crt", "cliente3.crt", "cliente3.key"})
        EXPECT_TRUE(machine.files.count(kRoot + "\\config\\" + name)) << name;
    EXPECT_EQ(Protection::PrivateKeyForService, machine.protection[kRoot + "\\config\\cliente3.key"]);
    EXPECT_EQ(untouched, machine.registry);
    for (const auto& [path, bytes] : machine.files)
        EXPECT_FALSE(path.ends_with(".bak") || path.ends_with(".tmp") || path.ends_with(".journal")) << path;

    // The service is set to start with the system, then restarted on the new profile.
    const auto automatic = std::find(machine.journal.begin(), machine.journal.end(), "service automatic");
    ASSERT_NE(machine.journal.end(), automatic);
    EXPECT_EQ("service restart (30000/20000 ms)", *std::next(automatic));

    const std::vector<std::string> notes{
        FillIn(texts::kNoteValidated, {kExe, kRoot}),
        FillIn(texts::kNoteBundleFolder, {machine.bundleFolder}),
        FillIn(texts::kNoteWritten, {kRoot + "\\config\\ca.crt"}),
        FillIn(texts::kNoteWritten, {kRoot + "\\config\\cliente3.crt"}),
        FillIn(texts::kNoteWritten, {kRoot + "\\config\\cliente3.key"}),
        FillIn(texts::kNoteWritten, {kAutostartProfile}),
        FillIn(texts::kNoteRemovedFile, {kConfigProfile}),
        FillIn(texts::kNoteRunValueRemoved, {"HKEY_CURRENT_USER", kRunKey, "OpenVPN"}),
        FillIn(texts::kNoteRunValueRemoved, {"HKEY_LOCAL_MACHINE", kRunKey, "OpenVPN"}),
        FillIn(texts::kNoteServiceRunning, {"cliente3.ovpn"}),
        ResultNote(kExitDone),
    };
    EXPECT_EQ(notes, machine.notes);
    EXPECT_EQ(texts::kSaved, LastMessage());
}

TEST_F(ServiceFixture, TheFolderTheInstallerRecordedIsUsedAndSystemNeedsNoTodos)
{
    machine.registry["HKLM\\SOFTWARE\\OpenVPN\\autostart_config_dir"] = "D:\\Tunnels\\";
    machine.folders.insert("D:\\Tunnels");
    context.localSystem = true;
    ASSERT_EQ(kExitDone, Run()) << LastMessage();
    EXPECT_TRUE(machine.files.count("D:\\Tunnels\\cliente3.ovpn"));
    EXPECT_FALSE(machine.files.count(kAutostartProfile));
}

// autostart_config_dir as OpenVPN's service reads it: variables expanded, and a folder it
// would take relative to its own start, or that is config itself by another spelling, is told
// before anything changes.
struct AutostartValueCase {
    const char* name;
    std::string recorded;
    std::string profile;  // where the profile goes; empty: the save stops
    std::string refusal;  // the text's slot: the folder as found
    const char* text = nullptr;
};

class AutostartValueTest : public ServiceFixture, public ::testing::WithParamInterface<AutostartValueCase> {};

TEST_P(AutostartValueTest, IsReadAsTheServiceReadsIt)
{
    const AutostartValueCase& c = GetParam();
    machine.environment = {{"ProgramFiles", "C:\\Program Files"}};
    machine.folders.insert("D:\\Tunnels");
    machine.registry["HKLM\\SOFTWARE\\OpenVPN\\autostart_config_dir"] = c.recorded;
    const auto before = machine.files;
    if (c.profile.empty()) {
        EXPECT_EQ(kExitFailed, Run());
        EXPECT_EQ(DefaultErrorText(FillIn(c.text, {c.refusal})), LastMessage());
        EXPECT_EQ(before, machine.files);
        EXPECT_FALSE(Journaled("service automatic"));
    } else {
        ASSERT_EQ(kExitDone, Run()) << LastMessage();
        EXPECT_TRUE(machine.files.count(c.profile));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, AutostartValueTest,
    ::testing::Values(
        AutostartValueCase{"WithAVariable", "%ProgramFiles%\\OpenVPN\\config-auto", kAutostartProfile, {}},
        AutostartValueCase{"Relative", "config-auto", {}, "config-auto", texts::kAutostartFolderNotFull},
        AutostartValueCase{"DriveRelative", "D:Tunnels", {}, "D:Tunnels", texts::kAutostartFolderNotFull},
        AutostartValueCase{"ConfigItself", kRoot + "\\CONFIG", {}, kRoot + "\\CONFIG", texts::kAutostartFolderIsConfig},
        AutostartValueCase{"ConfigThroughDot", kRoot + "\\config\\.", {}, kRoot + "\\config\\.",
                           texts::kAutostartFolderIsConfig},
        AutostartValueCase{"ConfigThroughDotDot", kRoot + "\\bin\\..\\config", {}, kRoot + "\\bin\\..\\config",
                           texts::kAutostartFolderIsConfig}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServiceFixture, AMissingAutomaticStartFolderStopsTheSaveBeforeAnythingChanges)
{
    machine.folders.erase(kRoot + "\\config-auto");
    machine.files[kConfigProfile] = "earlier profile";
    const auto files = machine.files;
    EXPECT_EQ(kExitFailed, Run());
    EXPECT_EQ(DefaultErrorText(FillIn(texts::kCannotCreateFile, {kAutostartProfile, "The system cannot find the path specified"})),
              LastMessage());
    EXPECT_EQ(files, machine.files);
    EXPECT_FALSE(Journaled("service automatic"));
}

// Without /servico the profile comes back to config in the same set, and the service ends
// the tunnel it keeps for the old copy.
TEST_F(ServiceFixture, WithoutServicoTheProfileMovesBackToConfig)
{
    options.servico = false;
    machine.files[kAutostartProfile] = "profile of an earlier /servico save";
    ASSERT_EQ(kExitDone, Run()) << LastMessage();
    EXPECT_FALSE(machine.files.count(kAutostartProfile));
    EXPECT_EQ(ProfileBytes(CommonBlock(), ClientBlock(kRoot, "cliente3", "10.3.3.3", "8899")),
              machine.files[kConfigProfile]);
    EXPECT_EQ(kOurCommand, machine.registry["HKCU\\" + kRun + "OpenVPN"]);
    EXPECT_EQ(Protection::PrivateKey, machine.protection[kRoot + "\\config\\cliente3.key"]);
    EXPECT_TRUE(Journaled("service restart if running (30000/20000 ms)"));
    EXPECT_FALSE(Journaled("service automatic"));
    EXPECT_NE(machine.notes.end(), std::find(machine.notes.begin(), machine.notes.end(),
                                             FillIn(texts::kNoteRemovedFile, {kAutostartProfile})));
}

TEST_F(ServiceFixture, AMoveThatFailsLeavesBothFoldersAsTheyWere)
{
    // Moving either way: the removal of the earlier copy is the set's last step.
    for (const bool servico : {true, false}) {
        SCOPED_TRACE(servico ? "to the automatic-start folder" : "back to config");
        SetUp();
        options.servico = servico;
        const std::string earlier = servico ? kConfigProfile : kAutostartProfile;
        machine.files[earlier] = "earlier profile";
        machine.files[kRoot + "\\config\\cliente3.key"] = "earlier key";
        const auto files = machine.files;
        machine.fault = testing::Fault{"move " + earlier + " -> " + earlier + ".268-0.bak",
                                       {32, "The process cannot access the file."}};
        EXPECT_EQ(kExitFailed, Run());
        EXPECT_EQ(DefaultErrorText(FillIn(texts::kCannotDeleteFile, {earlier, "The process cannot access the file"})),
                  LastMessage());
        EXPECT_EQ(files, machine.files);
        EXPECT_FALSE(Journaled("service automatic"));
        machine = testing::FakeMachine{};
    }
}

// The server is the main use of /servico: its port is opened in the firewall as on any save,
// and OpenVPN GUI, which does not run the role, is neither started nor asked where it looks
// for profiles (this installation is one it does not list). What does not complete is told,
// each in its own warning, and ends with 4.
TEST_F(ServiceFixture, AServerOpensItsPortAndIsNotHandedToOpenVpnGui)
{
    const std::string root = "D:\\VPN";
    struct Case {
        const char* what;
        bool firewallRefuses;
        bool serviceFails;
        int exitCode;
        std::size_t warnings;
    } cases[] = {
        {"both complete", false, false, kExitDone, 0},
        {"the firewall refuses", true, false, kExitIncomplete, 1},
        {"the service does not start", false, true, kExitIncomplete, 1},
        {"neither completes", true, true, kExitIncomplete, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine = testing::FakeMachine{};
        SetUp();
        machine.files[root + "\\bin\\openvpn-gui.exe"] = "MZ";
        machine.folders.insert(root + "\\config");
        machine.folders.insert(root + "\\config-auto");
        options.role = kServerOption;
        options.openvpn = root + "\\bin\\openvpn-gui.exe";
        if (c.firewallRefuses)
            machine.fault = testing::Fault{"firewall add", {5, "Access is denied."}};
        if (c.serviceFails)
            machine.serviceFailures["service restart"] = {ServiceFailure::Step::Start, {1058, "The service is disabled."}};

        EXPECT_EQ(c.exitCode, Run()) << LastMessage();
        EXPECT_TRUE(machine.files.count(root + "\\config-auto\\server.ovpn"));
        EXPECT_EQ(c.firewallRefuses ? std::vector<FirewallRule>{} : std::vector<FirewallRule>{ServerPortRule("8899")},
                  machine.firewallRules);
        EXPECT_TRUE(Journaled("service restart (30000/20000 ms)"));
        for (const std::string& entry : machine.journal)
            EXPECT_FALSE(entry.starts_with("launch ")) << entry;
        const auto warnings = std::count_if(machine.shown.begin(), machine.shown.end(),
                                            [](const auto& shown) { return shown.kind == MessageKind::Warning; });
        EXPECT_EQ(c.warnings, static_cast<std::size_t>(warnings));
        EXPECT_EQ(c.exitCode == kExitDone, LastMessage() == texts::kSaved) << LastMessage();
    }
}

// The service starts every profile in its folder at boot: a /servico save of one role takes
// our other roles' profiles out of it, and leaves a profile of someone else's alone.
TEST_F(ServiceFixture, OneRoleOfOursRunsFromTheAutomaticStartFolder)
{
    options.role = 2;
    ASSERT_EQ(kExitDone, Run()) << LastMessage();
    const std::string auto_ = kRoot + "\\config-auto\\";
    ASSERT_TRUE(machine.files.count(auto_ + "cliente2.ovpn"));
    machine.files[auto_ + "sede.ovpn"] = "remote sede.example.org\r\n";

    options.role = kCliente3;
    ASSERT_EQ(kExitDone, Run()) << LastMessage();
    EXPECT_TRUE(machine.files.count(kAutostartProfile));
    EXPECT_FALSE(machine.files.count(auto_ + "cliente2.ovpn"));
    EXPECT_TRUE(machine.files.count(auto_ + "sede.ovpn"));
}

struct ServiceFailureCase {
    const char* name;
    std::string call;  // the service call that fails
    ServiceFailure failure;
    std::string what;  // how the warning says it
};

class ServiceFailureTest : public ServiceFixture, public ::testing::WithParamInterface<ServiceFailureCase> {};

// The files stay where they were written; the warning says what failed and how to start
// the service by hand; exit 4.
TEST_P(ServiceFailureTest, EndsWithExit4AndSaysHowToStartTheService)
{
    const ServiceFailureCase& c = GetParam();
    machine.serviceFailures[c.call] = c.failure;
    EXPECT_EQ(kExitIncomplete, Run());
    EXPECT_EQ(FillIn(texts::kServiceFailed, {kAutostartProfile, c.what}), LastMessage());
    EXPECT_NE(std::string::npos, LastMessage().find("sc start OpenVPNService"));
    EXPECT_EQ(MessageKind::Warning, machine.shown.back().kind);
    EXPECT_TRUE(machine.files.count(kAutostartProfile));
    EXPECT_EQ(ResultNote(kExitIncomplete), machine.notes.back());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ServiceFailureTest,
    ::testing::Values(
        ServiceFailureCase{"Missing", "service automatic",
                           {ServiceFailure::Step::Missing, {1060, "The specified service does not exist."}},
                           texts::kServiceMissing},
        ServiceFailureCase{"Configure", "service automatic",
                           {ServiceFailure::Step::Configure, {5, "Access is denied."}},
                           std::string(texts::kServiceNotConfigured) + " (Access is denied)"},
        ServiceFailureCase{"Stop", "service restart",
                           {ServiceFailure::Step::Stop, {1053, "The service did not respond."}},
                           std::string(texts::kServiceNotStopped) + " (The service did not respond)"},
        ServiceFailureCase{"Start", "service restart",
                           {ServiceFailure::Step::Start, {1058, "The service is disabled."}},
                           std::string(texts::kServiceNotStarted) + " (The service is disabled)"},
        ServiceFailureCase{"NotRunning", "service restart",
                           {ServiceFailure::Step::NotRunning, {1053, "The service did not respond."}},
                           "não entrou em execução em 20 s"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServiceFixture, MovingBackTellsAServiceThatDidNotRestart)
{
    options.servico = false;
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        machine.files[kAutostartProfile] = "profile of an earlier /servico save";
        machine.shown.clear();
        machine.serviceFailures["service restart if running"] =
            installed ? ServiceFailure{ServiceFailure::Step::Stop, {1053, "The service did not respond."}}
                      : ServiceFailure{ServiceFailure::Step::Missing, {1060, "The specified service does not exist."}};
        // Nothing runs the old copy when the service is not there.
        EXPECT_EQ(installed ? kExitIncomplete : kExitDone, Run());
        if (installed) {
            EXPECT_EQ(FillIn(texts::kServiceNotRestarted,
                             {kConfigProfile, std::string(texts::kServiceNotStopped) + " (The service did not respond)"}),
                      LastMessage());
        }
        EXPECT_TRUE(machine.files.count(kConfigProfile));
        EXPECT_FALSE(machine.files.count(kAutostartProfile));
    }
}

}  // namespace
}  // namespace prumo
