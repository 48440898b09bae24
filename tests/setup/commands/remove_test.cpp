#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ports/fake_machine.h"
#include "setup/changes/file_set.h"
#include "setup/changes/handoff.h"
#include "setup/commands/remove.h"
#include "setup/commands/unattended.h"
#include "setup/model/profile.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

using M = testing::FakeMachine;

const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kConfig = kRoot + "\\config";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
const std::string kOurs = "\"" + kExe + "\" --connect cliente3.ovpn";
const std::string kPlain = "\"" + kExe + "\"";
const std::string kAna = "S-1-5-21-1004336348-1177238915-682003330-1001";
const std::string kAnasRun = "HKU\\" + kAna + "\\" + kRun;
constexpr std::size_t kServer = 0;
constexpr std::size_t kCliente3 = 3;

M Machine()
{
    M machine;
    machine.files[kExe] = "MZ";
    machine.folders.insert(kConfig);
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    return machine;
}

// A save as an endpoint manager runs it: the same files and values the way back must find.
void Save(M& machine, std::size_t role, bool todos = false, std::string port = "8899",
          std::optional<std::string> openvpn = std::nullopt, bool servico = false)
{
    UnattendedOptions options;
    options.role = role;
    options.servidor = "vpn.example.org";
    options.porta = std::move(port);
    options.todos = todos;
    options.openvpn = std::move(openvpn);
    options.servico = servico;
    Platform platform = machine.platform();
    const bool guiWasRunning = machine.guiRunning;
    ASSERT_EQ(kExitDone, RunUnattended(options, platform, {}));
    // The OpenVPN GUI the save started has ended since, unless one ran before it.
    machine.guiRunning = guiWasRunning;
    machine.shown.clear();
    machine.notes.clear();
    machine.journal.clear();
}

// The config folder's files by name, and the Run values: what a person sees.
std::map<std::string, std::string> Config(const M& machine)
{
    std::map<std::string, std::string> seen;
    for (const auto& [path, bytes] : machine.files) {
        if (path.starts_with(kConfig + "\\"))
            seen[path.substr(kConfig.size() + 1)] = bytes;
    }
    return seen;
}

int Remove(M& machine, UnattendedOptions options = {})
{
    Platform platform = machine.platform();
    return RunUnattendedRemoval(options, platform);
}

// What the machine holds before the save, what the saves then do, and what the way back
// leaves: everything that was there before, whatever is not ours, and nothing of ours.
struct RemoveCase {
    const char* name;
    void (*before)(M&);  // the machine before the saves
    void (*saves)(M&);
    std::vector<std::string> keptFiles;           // of those the saves wrote, by name
    std::map<std::string, std::string> registry;  // after the way back
    std::string told;                             // the last message, or else the last note before the result
};

class RemoveTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveTest, LeavesWhatWasThereAndWhatIsNotOurs)
{
    const RemoveCase& c = GetParam();
    M machine = Machine();
    if (c.before)
        c.before(machine);
    const std::map<std::string, std::string> before = Config(machine);
    c.saves(machine);
    const std::map<std::string, std::string> saved = Config(machine);

    EXPECT_EQ(kExitDone, Remove(machine));

    std::map<std::string, std::string> expected = before;
    for (const std::string& name : c.keptFiles)
        expected[name] = saved.at(name);
    EXPECT_EQ(expected, Config(machine));
    EXPECT_EQ(c.registry, machine.registry);
    EXPECT_FALSE(machine.files.count(kConfig + "\\" + std::string(kJournalName)));
    ASSERT_GE(machine.notes.size(), 2u);
    EXPECT_EQ(c.told, machine.shown.empty() ? machine.notes.end()[-2] : machine.shown.back().text);
    EXPECT_EQ("Resultado: 0 (concluído)", machine.notes.back());
}

const std::string kCaOfAnother = "client\r\nca ca.crt\r\ncert site.crt\r\nkey site.key\r\n";

// The save's own text for cliente4, with one line an administrator added.
void LookAlikeCliente4(M& machine)
{
    Save(machine, 4);
    machine.files[kConfig + "\\cliente4.ovpn"] += "route 10.9.0.0 255.255.0.0\r\n";
    machine.registry.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RemoveTest,
    ::testing::Values(
        RemoveCase{"ClientSet", nullptr, [](M& m) { Save(m, kCliente3); }, {}, {}, "Configurações removidas com sucesso!"},
        RemoveCase{"ServerSetOnItsPort", nullptr, [](M& m) { Save(m, kServer, false, "443"); }, {}, {},
                   "Configurações removidas com sucesso!"},
        RemoveCase{"TwoRolesOfOursBothGo", nullptr,
                   [](M& m) {
                       Save(m, 2);
                       Save(m, kCliente3);
                   },
                   {}, {}, "Configurações removidas com sucesso!"},
        RemoveCase{"CaSharedByAnotherProfile", [](M& m) { m.files[kConfig + "\\site.ovpn"] = kCaOfAnother; },
                   [](M& m) { Save(m, kCliente3); }, {"ca.crt"}, {}, "Configurações removidas com sucesso!"},
        RemoveCase{"CaSharedFromASubfolder",
                   [](M& m) {
                       m.folders.insert(kConfig + "\\sede");
                       m.files[kConfig + "\\sede\\sede.OVPN"] = "ca \"..\\\\CA.CRT\"\r\n";
                   },
                   [](M& m) { Save(m, kCliente3); }, {"ca.crt"}, {}, "Configurações removidas com sucesso!"},
        RemoveCase{"CaNamedOnlyByAnotherKindOfFile", [](M& m) { m.files[kConfig + "\\notas.txt"] = "ca.crt"; },
                   [](M& m) { Save(m, kCliente3); }, {}, {}, "Configurações removidas com sucesso!"},
        RemoveCase{"NoSet", nullptr, [](M&) {}, {}, {},
                   "Nada a remover: nenhum perfil gravado pelo Prumo na pasta " + kConfig + "."},
        RemoveCase{"AnAdministratorsLookAlike", nullptr,
                   [](M& m) {
                       LookAlikeCliente4(m);
                       m.registry["HKCU\\" + kRun + "OpenVPN"] = "\"" + kExe + "\" --connect cliente4.ovpn";
                   },
                   {"ca.crt", "cliente4.ovpn", "cliente4.crt", "cliente4.key"},
                   {{"HKCU\\" + kRun + "OpenVPN", "\"" + kExe + "\" --connect cliente4.ovpn"}},
                   "Nada a remover: nenhum perfil gravado pelo Prumo na pasta " + kConfig + "."},
        RemoveCase{"OursBesideALookAlike", nullptr,
                   [](M& m) {
                       LookAlikeCliente4(m);
                       Save(m, kCliente3);
                   },
                   {"ca.crt", "cliente4.ovpn", "cliente4.crt", "cliente4.key"}, {},
                   "Configurações removidas com sucesso!"},
        RemoveCase{"ValuesInBothHives", nullptr,
                   [](M& m) {
                       Save(m, kCliente3);
                       Save(m, kCliente3, true);
                   },
                   {}, {}, "Configurações removidas com sucesso!"},
        // Prumo elevated with an administrator's password: the save wrote into the hive of the
        // account at the desktop, and the way back finds its values there.
        RemoveCase{"ValuesInTheDesktopAccountsHive",
                   [](M& m) {
                       m.otherDesktopAccount = Account{kAna, "EMPRESA\\ana"};
                       m.registry[kAnasRun + "OpenVPN-GUI"] = kPlain;
                   },
                   [](M& m) {
                       Save(m, kCliente3);
                       ASSERT_EQ(kOurs, m.registry[kAnasRun + "OpenVPN"]);
                       ASSERT_EQ(kOurs, m.registry[kAnasRun + "OpenVPN-GUI"]);
                   },
                   {}, {{kAnasRun + "OpenVPN-GUI", kPlain}}, "Configurações removidas com sucesso!"},
        RemoveCase{"TheInstallersValueRewritten",
                   [](M& m) {
                       m.registry["HKLM\\" + kRun + "OpenVPN-GUI"] = kPlain;
                       m.registry["HKCU\\" + kRun + "Outro"] = "\"C:\\Outro\\outro.exe\" --connect cliente3.ovpn";
                   },
                   [](M& m) { Save(m, kCliente3, true); }, {},
                   {{"HKLM\\" + kRun + "OpenVPN-GUI", kPlain},
                    {"HKCU\\" + kRun + "Outro", "\"C:\\Outro\\outro.exe\" --connect cliente3.ovpn"}},
                   "Configurações removidas com sucesso!"},
        // Our value is found by the file it starts, however it spells it; the 32-bit view's
        // installer value goes back to what it was.
        RemoveCase{"ValuesSpelledAnotherWay",
                   [](M& m) { m.registry["HKLM32\\" + kRun + "OpenVPN-GUI"] = kPlain; },
                   [](M& m) {
                       Save(m, kCliente3);
                       ASSERT_EQ(kOurs, m.registry["HKLM32\\" + kRun + "OpenVPN-GUI"]);
                       m.registry["HKCU\\" + kRun + "OpenVPN"] =
                           "\"" + kRoot + "\\BIN\\..\\bin\\.\\openvpn-gui.exe\" --connect cliente3.ovpn";
                   },
                   {}, {{"HKLM32\\" + kRun + "OpenVPN-GUI", kPlain}}, "Configurações removidas com sucesso!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Remove, LogsWhatWentAndTheValueGivenBack)
{
    M machine = Machine();
    machine.registry["HKLM\\" + kRun + "OpenVPN-GUI"] = kPlain;
    Save(machine, kCliente3, true);
    ASSERT_EQ(kOurs, machine.registry["HKLM\\" + kRun + "OpenVPN-GUI"]);
    ASSERT_EQ(kExitDone, Remove(machine));
    const std::string run = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::vector<std::string> expected{
        "OpenVPN GUI: " + kExe + "; instalação: " + kRoot,
        "Arquivo removido: " + kConfig + "\\cliente3.crt",
        "Arquivo removido: " + kConfig + "\\cliente3.key",
        "Arquivo removido: " + kConfig + "\\ca.crt",
        "Arquivo removido: " + kConfig + "\\cliente3.ovpn",
        "Inicialização automática removida: " + run + " \"OpenVPN\"",
        "Inicialização automática devolvida: " + run + " \"OpenVPN-GUI\" = " + kPlain,
        "Configurações removidas com sucesso!",
        "Resultado: 0 (concluído)",
    };
    // The confirmation goes to the boxes, which the unattended run writes to the log.
    machine.notes.insert(machine.notes.end() - 1, machine.shown.back().text);
    EXPECT_EQ(expected, machine.notes);
}

TEST(Remove, TwiceEndsWithZeroBothTimes)
{
    M machine = Machine();
    Save(machine, kServer);
    EXPECT_EQ(kExitDone, Remove(machine));
    const auto files = machine.files;
    EXPECT_EQ(kExitDone, Remove(machine));
    EXPECT_EQ(files, machine.files);
    EXPECT_EQ("Nada a remover: nenhum perfil gravado pelo Prumo na pasta " + kConfig + ".", machine.notes.end()[-2]);
}

// The server's port rule goes with the server's set; a firewall that refuses leaves the files
// gone and says what it could not do.
TEST(Remove, TheServersFirewallRuleGoesWithItsSet)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the firewall refuses" : "the firewall takes it");
        M machine = Machine();
        Save(machine, kServer);
        ASSERT_EQ(1u, machine.firewallRules.size());
        if (refused)
            machine.fault = testing::Fault{"firewall remove", {5, "Access is denied."}};
        EXPECT_EQ(refused ? kExitIncomplete : kExitDone, Remove(machine));
        EXPECT_TRUE(Config(machine).empty());
        EXPECT_EQ(refused ? 1u : 0u, machine.firewallRules.size());
        if (refused) {
            ASSERT_FALSE(machine.shown.empty());
            EXPECT_EQ(MessageKind::Warning, machine.shown.back().kind);
            EXPECT_NE(std::string::npos, machine.shown.back().text.find("Access is denied")) << machine.shown.back().text;
        }
    }
}

// A role OpenVPN's automatic service runs (saved with /servico): its profile goes from the
// automatic-start folder with the rest, OpenVPN GUI is not asked about it, and the service,
// when it runs, is restarted without it; a log-on role leaves the service alone.
TEST(Remove, ARoleTheServiceRunsGoesAndTheServiceRestartsWithoutIt)
{
    const std::string autostartProfile = kRoot + "\\config-auto\\server.ovpn";
    const std::string restart = "service restart if running (30000/20000 ms)";
    struct Case {
        const char* what;
        bool servico;
        std::optional<ServiceFailure> failure;
        int exitCode;
        std::string told;
        std::vector<std::string> serviceCalls;
    } cases[] = {
        {"restarted", true, std::nullopt, kExitDone, texts::kRemoved, {restart}},
        {"not installed", true, ServiceFailure{ServiceFailure::Step::Missing, {1060, "The specified service does not exist."}},
         kExitDone, texts::kRemoved, {restart}},
        {"does not stop", true, ServiceFailure{ServiceFailure::Step::Stop, {1053, "The service did not respond."}},
         kExitIncomplete,
         FillIn(texts::kServiceNotRestartedAfterRemoval,
                {autostartProfile, std::string(texts::kServiceNotStopped) + " (The service did not respond)"}),
         {restart}},
        {"log-on role", false, std::nullopt, kExitDone, texts::kRemoved, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M machine = Machine();
        machine.folders.insert(kRoot + "\\config-auto");
        Save(machine, kServer, false, "8899", std::nullopt, c.servico);
        ASSERT_EQ(c.servico, machine.files.count(autostartProfile) == 1);
        machine.guiRunning = true;
        if (c.failure)
            machine.serviceFailures["service restart if running"] = *c.failure;

        EXPECT_EQ(c.exitCode, Remove(machine));
        EXPECT_TRUE(Config(machine).empty());
        EXPECT_FALSE(machine.files.count(autostartProfile));
        EXPECT_TRUE(machine.firewallRules.empty());
        std::vector<std::string> serviceCalls, disconnects;
        for (const std::string& entry : machine.journal) {
            if (entry.starts_with("service "))
                serviceCalls.push_back(entry);
            if (entry.find("--command disconnect") != std::string::npos)
                disconnects.push_back(entry);
        }
        EXPECT_EQ(c.serviceCalls, serviceCalls);
        EXPECT_EQ(c.servico ? 0u : 1u, disconnects.size()) << "OpenVPN GUI runs only the profiles in config";
        ASSERT_FALSE(machine.shown.empty());
        EXPECT_EQ(c.told, machine.shown.back().text);
    }
}

// A running OpenVPN GUI and what it answers; each row starts from a saved cliente3.
struct GuiCase {
    const char* name;
    void (*arrange)(M&);
    std::vector<std::string> commands;  // the commands run, in order
    int exitCode;
    std::string lastMessage;
};

class RemoveGuiTest : public ::testing::TestWithParam<GuiCase> {};

TEST_P(RemoveGuiTest, AsksTheRunningGuiToDisconnectFirst)
{
    const GuiCase& c = GetParam();
    M machine = Machine();
    Save(machine, kCliente3);
    c.arrange(machine);
    EXPECT_EQ(c.exitCode, Remove(machine));

    std::vector<std::string> commands;
    std::size_t firstFileChange = machine.journal.size();
    for (std::size_t i = 0; i < machine.journal.size(); ++i) {
        if (machine.journal[i].starts_with("run "))
            commands.push_back(machine.journal[i]);
        if (machine.journal[i].starts_with("move ") && firstFileChange == machine.journal.size())
            firstFileChange = i;
    }
    EXPECT_EQ(c.commands, commands);
    for (std::size_t i = firstFileChange; i < machine.journal.size(); ++i)
        EXPECT_FALSE(machine.journal[i].starts_with("run ")) << "a command after the files changed";
    // Whatever the GUI answered, the files and values are gone.
    EXPECT_TRUE(Config(machine).empty());
    EXPECT_TRUE(machine.registry.empty());
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_EQ(c.lastMessage, machine.shown.back().text);
}

const std::string kDisconnect = "run " + kExe + "| --command disconnect cliente3 (35000 ms)";
const std::string kNotConfirmed =
    "Os arquivos e a inicialização automática foram removidos, mas o OpenVPN GUI em execução não confirmou que "
    "desconectou o perfil cliente3. Se o túnel continuar ativo, desconecte-o pelo ícone do OpenVPN GUI na área de "
    "notificação, ou encerre a sessão.";

INSTANTIATE_TEST_SUITE_P(
    Gui, RemoveGuiTest,
    ::testing::Values(
        GuiCase{"NoneRunning", [](M&) {}, {}, kExitDone, texts::kRemoved},
        GuiCase{"Disconnects", [](M& m) { m.guiRunning = true; }, {kDisconnect}, kExitDone, texts::kRemoved},
        GuiCase{"NotReadyThenDisconnects",
                [](M& m) {
                    m.guiRunning = true;
                    m.runs = {{RunResult::Status::Exited, kGuiNotReady, {}}};
                },
                {kDisconnect, kDisconnect}, kExitDone, texts::kRemoved},
        GuiCase{"DoesNotAnswer",
                [](M& m) {
                    m.guiRunning = true;
                    m.runs = {{RunResult::Status::Exited, kGuiNoAnswer, {}}};
                },
                {kDisconnect}, kExitIncomplete, kNotConfirmed},
        GuiCase{"CommandTimesOut",
                [](M& m) {
                    m.guiRunning = true;
                    m.runs = {{RunResult::Status::TimedOut, 0, {}}};
                },
                {kDisconnect}, kExitIncomplete, kNotConfirmed},
        GuiCase{"TooOldForCommands",
                [](M& m) {
                    m.guiRunning = true;
                    m.guiVersion = FileVersion{11, 14};
                },
                {}, kExitIncomplete, kNotConfirmed}),
    [](const auto& row) { return std::string(row.param.name); });

// A failure before or while anything changes: exit 3, and every file and value as the save
// left them.
struct FailureCase {
    const char* name;
    void (*arrange)(M&);
    std::string message;
};

class RemoveFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RemoveFailureTest, LeavesEverythingAsItWas)
{
    const FailureCase& c = GetParam();
    M machine = Machine();
    machine.registry["HKLM\\" + kRun + "OpenVPN-GUI"] = kPlain;
    Save(machine, kCliente3);
    Save(machine, kCliente3, true);
    const auto files = machine.UserFiles();
    const auto registry = machine.registry;
    c.arrange(machine);

    EXPECT_EQ(kExitFailed, Remove(machine));
    EXPECT_EQ(files, machine.UserFiles());
    EXPECT_EQ(registry, machine.registry);
    EXPECT_FALSE(machine.files.count(kConfig + "\\" + std::string(kJournalName)));
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_EQ(c.message, machine.shown.back().text);
    EXPECT_EQ("Resultado: 3 (falha ao remover; tudo ficou como estava)", machine.notes.back());
}

const std::string kKey = kConfig + "\\cliente3.key";

INSTANTIATE_TEST_SUITE_P(
    Failures, RemoveFailureTest,
    ::testing::Values(
        FailureCase{"KeyHeldOpen",
                    [](M& m) { m.fault = testing::Fault{"check " + kKey, {32, "The process cannot access the file."}}; },
                    "Cannot delete file \"" + kKey + "\". The process cannot access the file."},
        FailureCase{"KeyReadOnly", [](M& m) { m.readOnly.insert(kKey); },
                    "Cannot delete file \"" + kKey + "\". Access is denied."},
        FailureCase{"ProfileWillNotMoveAside",
                    [](M& m) {
                        m.fault = testing::Fault{"move " + kConfig + "\\cliente3.ovpn -> " + kConfig +
                                                     "\\cliente3.ovpn.268-0.bak",
                                                 {5, "Access is denied."}};
                    },
                    "Cannot delete file \"" + kConfig + "\\cliente3.ovpn\". Access is denied."},
        FailureCase{"JournalCannotBeWritten",
                    [](M& m) { m.fault = testing::Fault{"append " + kConfig + "\\" + kJournalName, {5, "Access is denied."}}; },
                    "Cannot create file \"" + kConfig + "\\" + kJournalName + "\". Access is denied."},
        FailureCase{"SecondRunValueWillNotGo",
                    [](M& m) { m.fault = testing::Fault{"registry delete", {5, "Access is denied."}, 2}; },
                    "Failed to delete value 'OpenVPN'. Access is denied."},
        FailureCase{"RunKeyNotWritable",
                    [](M& m) { m.fault = testing::Fault{"registry writable", {5, "Access is denied."}}; },
                    "Failed to delete value 'OpenVPN'. Access is denied."},
        FailureCase{"AnotherSaveHoldsTheFolder", [](M& m) { m.lockedElsewhere.insert(kConfig); },
                    "Outra gravação do Prumo está em andamento na pasta " + kConfig +
                        ". Depois de 30 segundos de espera, nada foi removido: tente de novo quando ela terminar."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Remove, TheOpenvpnSwitchNamesTheInstallation)
{
    M machine = Machine();
    Save(machine, kCliente3);
    UnattendedOptions options;
    options.openvpn = "D:\\VPN\\bin\\openvpn-gui.exe";
    EXPECT_EQ(kExitDone, Remove(machine, options));  // no config folder there: nothing of ours
    EXPECT_EQ("Nada a remover: a pasta D:\\VPN\\config não existe.", machine.notes.end()[-2]);
    EXPECT_TRUE(machine.files.count(kConfig + "\\cliente3.ovpn"));

    // The name as a save takes it: OpenVPN GUI's, exactly.
    for (const char* other : {"D:\\VPN\\bin\\openvpn.exe", "C:\\Program Files\\OpenVPN\\bin\\OpenVPN-GUI.exe"}) {
        options.openvpn = other;
        EXPECT_EQ(kExitInvalid, Remove(machine, options)) << other;
        EXPECT_EQ(texts::kWrongExecutable, machine.shown.back().text);
    }

    options.openvpn = kExe;
    machine.files.erase(kExe);  // OpenVPN uninstalled first: its config folder is still there
    EXPECT_EQ(kExitDone, Remove(machine, options));
    EXPECT_TRUE(Config(machine).empty());
}

TEST(IsSavedProfile, TakesOnlyTheSavesOwnText)
{
    const Role cliente3{false, "cliente3", 9};
    M machine = Machine();
    Save(machine, kCliente3, false, "1194");
    const std::string saved = machine.files[kConfig + "\\cliente3.ovpn"];
    EXPECT_TRUE(IsSavedProfile(saved, kRoot, cliente3));
    EXPECT_TRUE(IsSavedProfile(saved, "c:\\program files\\openvpn", cliente3));  // Windows paths know no case
    EXPECT_FALSE(IsSavedProfile(saved, "D:\\OpenVPN", cliente3));
    EXPECT_FALSE(IsSavedProfile(saved, kRoot, Role{false, "cliente4", 11}));
    EXPECT_FALSE(IsSavedProfile(saved, kRoot, Role{true, {}, 0}));
    EXPECT_FALSE(IsSavedProfile(saved.substr(0, saved.size() - 2), kRoot, cliente3));  // last line's end cut
    std::string lf = saved;
    std::erase(lf, '\r');
    EXPECT_FALSE(IsSavedProfile(lf, kRoot, cliente3));
    EXPECT_FALSE(IsSavedProfile(saved + "verb 4\r\n", kRoot, cliente3));
    EXPECT_FALSE(IsSavedProfile("", kRoot, cliente3));
}

}  // namespace
}  // namespace prumo
