#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "ports/fake_machine.h"
#include "setup/changes/handoff.h"
#include "setup/commands/unattended.h"
#include "setup/text/program_version.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// The default installation root; Machine() places the GUI executable and the config folder under
// it.
const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
// Run value path without its hive; tests prefix "HKCU\\" or "HKLM\\" to match the fake's registry
// keys.
const std::string kRunValue = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN";
// Role number passed in the options; the tests expect it to produce the cliente3.* file names and
// the cliente3.ovpn profile.
constexpr std::size_t kCliente3 = 3;

// A machine with OpenVPN at its default place and the site's whole bundle.
testing::FakeMachine Machine()
{
    testing::FakeMachine machine;
    // Only the existence of the executable matters to the fake's FileExists; the content is never
    // read.
    machine.files[kExe] = "MZ";
    // Without this folder, the fake's Create fails with "path not found" for every config file.
    machine.folders.insert(kRoot + "\\config");
    // Fills items 1 to 24 so that any item the role asks for is found; MissingItem removes item 9
    // to force a missing resource.
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    return machine;
}

// Smallest valid options: a role and a server address, with every other field left at its default.
UnattendedOptions Client3()
{
    UnattendedOptions options;
    options.role = kCliente3;
    options.servidor = "vpn.example.org";
    return options;
}

// One row of the outcome table: how to spoil the defaults, then the exit code, the last message
// box and whether the profile is expected.
struct RunCase {
    const char* name;
    // Runs before the platform is built; nullptr leaves the default machine, options and context
    // as they are.
    void (*arrange)(testing::FakeMachine&, UnattendedOptions&, RunContext&);
    int exitCode;
    std::string lastMessage;  // "" none
    // Judged only by whether cliente3.ovpn exists in the config folder after the run.
    bool filesWritten;
};

class UnattendedTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(UnattendedTest, RunsTheSaveAndTellsItsOutcome)
{
    const RunCase& c = GetParam();
    testing::FakeMachine machine = Machine();
    UnattendedOptions options = Client3();
    RunContext context;
    // Changes made here to the machine, options or context are what RunUnattended sees, since they
    // happen before the run.
    if (c.arrange)
        c.arrange(machine, options, context);

    Platform platform = machine.platform();
    EXPECT_EQ(c.exitCode, RunUnattended(options, platform, context));

    // An empty expectation means no message box at all; otherwise only the last one shown is
    // compared.
    if (c.lastMessage.empty())
        EXPECT_TRUE(machine.shown.empty());
    else
        EXPECT_EQ(c.lastMessage, machine.shown.empty() ? "<none>" : machine.shown.back().text);
    EXPECT_EQ(c.filesWritten, machine.files.count(kRoot + "\\config\\cliente3.ovpn") == 1);
    // ASSERT stops the test here, so back() below never runs on an empty log.
    ASSERT_FALSE(machine.notes.empty());
    // Whatever the outcome, the log's last line must be the result note for the expected exit
    // code.
    EXPECT_EQ(ResultNote(c.exitCode), machine.notes.back());
}

using M = testing::FakeMachine;
using U = UnattendedOptions;
using X = RunContext;

// Each row's name becomes the test's name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Runs, UnattendedTest,
    ::testing::Values(
        RunCase{"Done", nullptr, kExitDone, texts::kSaved, true},
        RunCase{"ServiceSessionStartsNoGui", [](M&, U&, X& x) { x.serviceSession = true; }, kExitDone, texts::kSaved,
                true},
        RunCase{"SystemWithoutTodos", [](M&, U&, X& x) { x.localSystem = true; }, kExitUsage, texts::kUsageNeedsTodos,
                false},
        RunCase{"SystemWithTodos",
                [](M&, U& u, X& x) {
                    x.localSystem = true;
                    u.todos = true;
                },
                kExitDone, texts::kSaved, true},
        RunCase{"NoAddress", [](M&, U& u, X&) { u.servidor.clear(); }, kExitInvalid, texts::kFillEverything, false},
        RunCase{"BadPort", [](M&, U& u, X&) { u.porta = "80 udp"; }, kExitInvalid, texts::kBadPort, false},
        RunCase{"NoInstallation", [](M& m, U&, X&) { m.files.erase(kExe); }, kExitInvalid, texts::kFillEverything,
                false},
        RunCase{"MissingItem", [](M& m, U&, X&) { m.items.erase(9); }, kExitFailed, "Resource 9 not found.", false},
        RunCase{"LaunchFails",
                [](M& m, U&, X&) {
                    // Error 2 on launch; the expected message quotes the system text with its
                    // final period dropped, inside the parentheses.
                    m.fault = testing::Fault{"launch", {2, "The system cannot find the file specified."}};
                },
                kExitIncomplete, "Não foi possível iniciar o OpenVPN GUI (The system cannot find the file specified). O perfil e a "
                "inicialização automática já foram gravados: ele conectará no próximo logon.", true},
        RunCase{"GuiNeverReady",
                [](M& m, U&, X&) {
                    // readyAfter -1 makes the fake's InstanceReady always false, so the running
                    // GUI never takes the profile, yet the files remain written.
                    m.guiRunning = true;
                    m.readyAfter = -1;
                },
                kExitIncomplete, ProfileNotTakenText("cliente3.ovpn"), true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Unattended, LogsEachStepAndWritesTheAccountsRunValue)
{
    testing::FakeMachine machine = Machine();
    Platform platform = machine.platform();
    // A default RunContext: not a service session and not LocalSystem.
    ASSERT_EQ(kExitDone, RunUnattended(Client3(), platform, {}));
    const std::string command = "\"" + kExe + "\" --connect cliente3.ovpn";
    EXPECT_EQ(command, machine.registry["HKCU\\" + kRunValue]);
    EXPECT_FALSE(machine.registry.count("HKLM\\" + kRunValue));
    // The private key gets the protection for the running account only.
    EXPECT_EQ(Protection::PrivateKey, machine.protection[kRoot + "\\config\\cliente3.key"]);
    // The order here is the order the run logs: validation, bundle folder, ca.crt, the client
    // certificate, the key, the profile, the Run value, the launch, then the result.
    const std::vector<std::string> expected{
        "Dados validados; OpenVPN GUI: " + kExe + "; instalação: " + kRoot,
        "Pacote de credenciais: " + machine.bundleFolder,
        "Arquivo gravado: " + kRoot + "\\config\\ca.crt",
        "Arquivo gravado: " + kRoot + "\\config\\cliente3.crt",
        "Arquivo gravado: " + kRoot + "\\config\\cliente3.key",
        "Arquivo gravado: " + kRoot + "\\config\\cliente3.ovpn",
        "Inicialização automática gravada: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run "
        "\"OpenVPN\" = " + command,
        "OpenVPN GUI iniciado com o perfil cliente3.ovpn.",
        "Resultado: 0 (concluído)",
    };
    // Compared as a whole vector, so any extra or reordered note fails the test.
    EXPECT_EQ(expected, machine.notes);
}

TEST(Unattended, TodosWritesTheMachinesRunValueOnly)
{
    testing::FakeMachine machine = Machine();
    UnattendedOptions options = Client3();
    options.todos = true;
    Platform platform = machine.platform();
    ASSERT_EQ(kExitDone, RunUnattended(options, platform, {}));
    EXPECT_EQ("\"" + kExe + "\" --connect cliente3.ovpn", machine.registry["HKLM\\" + kRunValue]);
    EXPECT_FALSE(machine.registry.count("HKCU\\" + kRunValue));
    // Every account connects, so every user reads the key, not the account that set it up.
    EXPECT_EQ(Protection::PrivateKeyForEveryUser, machine.protection[kRoot + "\\config\\cliente3.key"]);
    // Only the key gets special protection; the certificate keeps the folder's inherited
    // permissions.
    EXPECT_EQ(Protection::Inherited, machine.protection[kRoot + "\\config\\cliente3.crt"]);
}

// Whose log-on starts OpenVPN GUI. An administrator who typed their own password to elevate
// Prumo for the person at the desktop runs it as another account: the Run value, OpenVPN
// GUI's own value beside it, and the key's reader are then the desktop's account's, in its
// hive under HKEY_USERS, not the administrator's. /todos and a service's session keep theirs.
const std::string kAna = "S-1-5-21-1004336348-1177238915-682003330-1001";
// The trailing backslash lets value names be appended directly; the log form below strips it.
const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";

struct OwnerCase {
    const char* name;
    bool otherDesktop;  // the desktop's account is ana's, Prumo runs as the administrator
    bool todos;
    bool serviceSession;
    std::string hive;  // where the values go: "HKCU", "HKLM" or "HKU\\<ana's SID>"
    // Expected protection of cliente3.key after the save.
    Protection key;
    bool noted;  // the log says the desktop's account's hive was written, and why
};

class RunValueOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(RunValueOwnerTest, GoesToTheHiveOfWhoseLogOnStartsOpenVpnGui)
{
    const OwnerCase& c = GetParam();
    testing::FakeMachine machine = Machine();
    // The default has no other desktop account, so the run writes to its own hive.
    if (c.otherDesktop)
        machine.otherDesktopAccount = Account{kAna, "EMPRESA\\ana"};
    // OpenVPN GUI's installer left its own value in ana's hive and in the administrator's.
    const std::string plain = "\"" + kExe + "\"";
    // The prefilled OpenVPN-GUI values let the test see which of them the run overwrites and which
    // it leaves alone.
    machine.registry["HKU\\" + kAna + "\\" + kRunKey + "OpenVPN-GUI"] = plain;
    machine.registry["HKCU\\" + kRunKey + "OpenVPN-GUI"] = plain;
    UnattendedOptions options = Client3();
    options.todos = c.todos;
    RunContext context;
    context.serviceSession = c.serviceSession;
    context.localSystem = c.serviceSession && c.todos;
    Platform platform = machine.platform();
    ASSERT_EQ(kExitDone, RunUnattended(options, platform, context));

    const std::string command = "\"" + kExe + "\" --connect cliente3.ovpn";
    std::map<std::string, std::string> expected{{"HKU\\" + kAna + "\\" + kRunKey + "OpenVPN-GUI", plain},
                                                {"HKCU\\" + kRunKey + "OpenVPN-GUI", plain}};
    // The profile's own Run value, named "OpenVPN", always goes to the chosen hive.
    expected[c.hive + "\\" + kRunKey + "OpenVPN"] = command;
    // In a per-user hive the existing OpenVPN-GUI value is overwritten with the same command;
    // under HKLM both prefilled values stay plain.
    if (c.hive != "HKLM")
        expected[c.hive + "\\" + kRunKey + "OpenVPN-GUI"] = command;  // it would race ours at log-on
    // Whole-map equality: any write outside the expected hive, or to the other account's values,
    // fails.
    EXPECT_EQ(expected, machine.registry);
    EXPECT_EQ(c.key, machine.protection[kRoot + "\\config\\cliente3.key"]);
    EXPECT_EQ(Protection::Inherited, machine.protection[kRoot + "\\config\\cliente3.crt"]);

    const std::string desktopNote = "A área de trabalho é da conta EMPRESA\\ana, " + kAna +
                                    ", não da que executa o Prumo: a inicialização automática vai para HKEY_USERS\\" +
                                    kAna + " e as chaves privadas ficam legíveis por essa conta.";
    EXPECT_EQ(c.noted, std::count(machine.notes.begin(), machine.notes.end(), desktopNote) == 1);
    // Maps the short prefix to the hive name used in the log, e.g. "HKU\\<SID>" becomes
    // "HKEY_USERS\\<SID>".
    const std::string hiveName = c.hive == "HKCU"   ? "HKEY_CURRENT_USER"
                                 : c.hive == "HKLM" ? "HKEY_LOCAL_MACHINE"
                                                    : "HKEY_USERS\\" + kAna;
    // One line names the hive written; the key is named without its last backslash.
    const std::string runNote = "Inicialização automática gravada: " + hiveName + "\\" +
                                kRunKey.substr(0, kRunKey.size() - 1) + " \"OpenVPN\" = " + command;
    // Exactly one Run note, naming the hive actually written.
    EXPECT_EQ(1, std::count(machine.notes.begin(), machine.notes.end(), runNote));
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, RunValueOwnerTest,
    ::testing::Values(
        OwnerCase{"DesktopOfAnotherAccount", true, false, false, "HKU\\" + kAna, Protection::PrivateKeyReadBy(kAna),
                  true},
        OwnerCase{"SameAccount", false, false, false, "HKCU", Protection::PrivateKey, false},
        OwnerCase{"EveryAccountWithTodos", true, true, false, "HKLM", Protection::PrivateKeyForEveryUser, false},
        OwnerCase{"ServiceSessionAsSystem", true, true, true, "HKLM", Protection::PrivateKeyForEveryUser, false},
        OwnerCase{"ServiceSessionAsAnAccount", true, false, true, "HKCU", Protection::PrivateKey, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The desktop's account's hive is loaded while it is logged on; one that cannot be opened
// stops the save before any file changes, naming the hive.
TEST(Unattended, ADesktopAccountsHiveThatCannotBeOpenedStopsTheSaveFirst)
{
    // The fake's account has a SID but an empty name, which the log must handle.
    testing::FakeMachine machine = Machine();
    machine.otherDesktopAccount = Account{kAna, ""};
    // The fake then cannot open that account's hive, making key creation fail.
    machine.otherHiveLoaded = false;
    // Snapshot of the files, to prove that nothing was written or replaced.
    const auto before = machine.files;
    Platform platform = machine.platform();
    EXPECT_EQ(kExitFailed, RunUnattended(Client3(), platform, {}));
    EXPECT_EQ(before, machine.files);
    // Empty because the fake starts with no registry values and the run stops before writing any.
    EXPECT_TRUE(machine.registry.empty());
    // The failure is reported once, with the hive's full path and the system error text.
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ("Failed to create key HKEY_USERS\\" + kAna +
                  "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run. The system cannot find the file specified.",
              machine.shown[0].text);
    // Without a name for the account, the log names it by its SID.
    EXPECT_EQ(1, std::count_if(machine.notes.begin(), machine.notes.end(), [](const std::string& note) {
                  // With no account name, the note starts with the SID where the name would go.
                  return note.starts_with("A área de trabalho é da conta " + kAna + ", não");
              }));
}

TEST(Unattended, TheOpenvpnSwitchChoosesTheInstallation)
{
    testing::FakeMachine machine = Machine();
    // A second installation on D:, with its own config folder.
    machine.files["D:\\VPN\\bin\\openvpn-gui.exe"] = "MZ";
    machine.folders.insert("D:\\VPN\\config");
    // Registers D:\VPN\config as the GUI's config folder, so the chosen installation has a
    // matching folder.
    machine.registry["HKCU\\Software\\OpenVPN-GUI\\config_dir"] = "D:\\VPN\\config";  // OpenVPN GUI lists it
    UnattendedOptions options = Client3();
    // The openvpn option names the executable; the profile must go to that installation's config
    // folder, not the default one.
    options.openvpn = "D:\\VPN\\bin\\openvpn-gui.exe";
    Platform platform = machine.platform();
    ASSERT_EQ(kExitDone, RunUnattended(options, platform, {}));
    EXPECT_TRUE(machine.files.count("D:\\VPN\\config\\cliente3.ovpn"));
    EXPECT_FALSE(machine.files.count(kRoot + "\\config\\cliente3.ovpn"));
}

// The second run replaces each file with the same content and rewrites the same Run value, so the
// snapshots match.
TEST(Unattended, RunningTwiceLeavesTheSameFilesAndValue)
{
    testing::FakeMachine machine = Machine();
    Platform platform = machine.platform();
    ASSERT_EQ(kExitDone, RunUnattended(Client3(), platform, {}));
    const auto files = machine.files;
    const auto registry = machine.registry;
    ASSERT_EQ(kExitDone, RunUnattended(Client3(), platform, {}));
    EXPECT_EQ(files, machine.files);
    EXPECT_EQ(registry, machine.registry);
}

// Code 1 is absent from SaveOutcome because it is the usage error, decided before any save.
TEST(ExitCodeOf, EachOutcomeHasItsCode)
{
    EXPECT_EQ(0, ExitCodeOf(SaveOutcome::Finished));
    EXPECT_EQ(2, ExitCodeOf(SaveOutcome::Stopped));
    EXPECT_EQ(4, ExitCodeOf(SaveOutcome::Incomplete));
    EXPECT_EQ(3, ExitCodeOf(SaveOutcome::Refused));
}

TEST(Unattended, TheUsageEndsWithTheExitCodesTheLogNamesToo)
{
    // Only the start and the end of the usage text are pinned; the middle can change freely.
    EXPECT_TRUE(UsageText().starts_with("Uso:\n"));
    EXPECT_TRUE(UsageText().ends_with("Códigos de saída:\n"
                                      "  0  concluído\n"
                                      "  1  erro de uso\n"
                                      "  2  dados inválidos, nada foi alterado\n"
                                      "  3  falha ao gravar, ou um item do pacote de credenciais recusado; o "
                                      "registro diz qual\n"
                                      "  4  arquivos gravados (e, sem /servico, a inicialização no logon), mas uma "
                                      "etapa\n"
                                      "     seguinte (firewall, OpenVPN GUI, serviço OpenVPNService) não foi concluída; "
                                      "o registro\n"
                                      "     diz qual\n"
                                      "\n"
                                      "Códigos de saída de /verificar:\n"
                                      "  0  o papel está inteiro e nada pede atenção\n"
                                      "  1  erro de uso\n"
                                      "  3  quebrado: um arquivo ausente ou inutilizável, um certificado vencido, nada "
                                      "que\n"
                                      "     inicie o túnel, a porta do servidor fechada, ou uma gravação interrompida\n"
                                      "  4  inteiro, mas algo pede atenção: um certificado vence dentro de /dias dias, a "
                                      "última\n"
                                      "     partida do túnel falhou, ou algo não pôde ser lido\n"
                                      "  5  nenhum papel do Prumo nesta máquina\n"
                                      "\n" +
                                      VersionLine(kProgramVersion, kProgramCommit) + "\n"))
        << UsageText();
    // A known code is followed by its description in parentheses.
    EXPECT_EQ("Resultado: 2 (dados inválidos, nada foi alterado)", ResultNote(kExitInvalid));
    // Codes without a description, including negative ones, show only the number.
    EXPECT_EQ("Resultado: 9", ResultNote(9));
    EXPECT_EQ("Resultado: -1", ResultNote(-1));
}

TEST(Unattended, TheVersionLineNamesTheCommitWhenTheBuildKnewIt)
{
    EXPECT_EQ("Prumo 1.0.0 (commit 54e4b7a)", VersionLine("1.0.0", "54e4b7a"));
    EXPECT_EQ("Prumo 2.3.4 (commit 54e4b7a-dirty)", VersionLine("2.3.4", "54e4b7a-dirty"));
    // An empty commit drops the parenthesized part entirely.
    EXPECT_EQ("Prumo 2.3.4", VersionLine("2.3.4", ""));
}

}  // namespace
}  // namespace prumo

namespace prumo {
namespace {

// OpenVPN GUI started past the desktop's shell, with the desktop account's token: the log says so.
TEST(Unattended, ALaunchPastTheDesktopShellIsNoted)
{
    // Runs once with a desktop shell and once without, on a fresh machine each time.
    for (const bool shell : {true, false}) {
        testing::FakeMachine machine = Machine();
        if (!shell)
            machine.noDesktopShell = "Element not found.";
        Platform platform = machine.platform();
        ASSERT_EQ(kExitDone, RunUnattended(Client3(), platform, {}));
        const bool noted = std::any_of(machine.notes.begin(), machine.notes.end(), [](const std::string& note) {
            return note == "O shell da área de trabalho não iniciou o OpenVPN GUI (Element not found): ele foi "
                           "iniciado com a conta da área de trabalho, sem a elevação do Prumo.";
        });
        // The note appears only when the shell could not start the GUI; the run still ends in
        // kExitDone.
        EXPECT_EQ(!shell, noted);
    }
}

}  // namespace
}  // namespace prumo
