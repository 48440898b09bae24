// /verificar through the fakes: a machine as a save left it, then broken one way at a time,
// and the lines and the exit code the check gives. It changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ports/fake_machine.h"
#include "ports/fake_pki.h"
#include "setup/changes/autostart.h"
#include "setup/changes/server_port.h"
#include "setup/checks/credentials.h"
#include "setup/commands/health.h"
#include "setup/commands/unattended.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

using M = testing::FakeMachine;
using testing::Bytes;
using testing::kDay;
using testing::kNow;
using testing::Pki;

// The fake PKI's installation folder; the profile folder and the GUI executable path are built
// from it.
const std::string kRoot = testing::kPkiRoot;
const std::string kConfig = kRoot + "\\config";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
// Ends in a backslash so a value name can be appended, as in "HKCU\\" + kRun + "OpenVPN", the key
// the fake registry uses for the current user's Run value.
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
// The per-user log folder, under the USERPROFILE that SavedMachine sets. Rows without the service
// read cliente3.log here, while the service row reads the log under kRoot.
const std::string kLogFolder = "C:\\Users\\ana\\OpenVPN\\log";
constexpr std::size_t kCliente3 = testing::kCliente3;

// A save of one role with a fixed server. servico picks the service path that the ServiceRunning,
// ServiceStopped and ServiceUninstalled rows check.
UnattendedOptions SaveOf(std::size_t role, bool servico = false)
{
    UnattendedOptions options;
    options.role = role;
    options.servidor = "vpn.example.org";
    options.servico = servico;
    return options;
}

// A machine where client 3 was saved, as the person at the desktop runs Prumo.
M SavedMachine(const Pki& pki, const UnattendedOptions& save = SaveOf(kCliente3))
{
    M machine = testing::MachineWithPki(pki);
    // The folder is inserted before the save runs, so the save finds it present.
    machine.folders.insert(kRoot + "\\config-auto");
    // USERPROFILE is the only environment variable. The per-user paths in the expected lines, the
    // log folder and the GUI's own config folder in GuiLooksElsewhere, are built from it.
    machine.environment = {{"USERPROFILE", "C:\\Users\\ana"}};
    Platform platform = machine.platform();
    // The save must end with kExitDone. On failure the message shows the last text the save put on
    // screen, and the empty() test keeps back() off an empty vector.
    EXPECT_EQ(kExitDone, RunUnattended(save, platform, {})) << (machine.shown.empty() ? "" : machine.shown.back().text);
    // Reset so the check always starts with the GUI not running, whatever the save left.
    machine.guiRunning = false;
    // The save's notes and journal are cleared. Otherwise its journal entries, such as create or
    // registry, would trip the read-only checks in Check, and its notes would mix with the check's
    // lines.
    machine.shown.clear();
    machine.notes.clear();
    machine.journal.clear();
    return machine;
}

struct Checked {
    int exit;
    std::vector<std::string> lines;
};

// days defaults to 30, the window most rows judge expiry by, and context defaults to a
// value-initialized RunContext. The lines are the notes the check leaves on the fake machine.
Checked Check(M& machine, int days = 30, RunContext context = {})
{
    UnattendedOptions options;
    options.dias = days;
    Platform platform = machine.platform();
    // Copies taken before the check, so the comparisons after it see any change the check made to
    // files, registry or firewall rules.
    const auto files = machine.files;
    const auto registry = machine.registry;
    const auto rules = machine.firewallRules;
    const int exit = RunUnattendedCheck(options, platform, context);
    // Read only: nothing changed, nothing started.
    EXPECT_EQ(files, machine.files);
    EXPECT_EQ(registry, machine.registry);
    EXPECT_EQ(rules, machine.firewallRules);
    // Any journal entry starting with one of these words fails the test; entries of other kinds,
    // such as reads, are allowed.
    for (const std::string& entry : machine.journal) {
        for (const char* change : {"create", "move", "remove", "link", "append", "registry", "launch", "run",
                                   "firewall add", "firewall remove", "service automatic", "service restart"})
            EXPECT_FALSE(entry.starts_with(change)) << entry;
    }
    return {exit, machine.notes};
}

// Expected dates go through UtcDateText, so they match whatever format that function gives.
std::string Date(UtcSeconds moment) { return UtcDateText(moment); }

// The whole client: every check, in order, and nothing asks for attention.
TEST(Health, AWholeClientIsOkLineByLine)
{
    Pki pki;
    M machine = SavedMachine(pki);
    // Days defaults to 30, far below the 700 days the default Pki leaves before each notAfter, so
    // every line is ok.
    const Checked checked = Check(machine);
    const std::vector<std::string> expected{
        "ok papel cliente3.ovpn: Cliente3 em " + kConfig + ", servidor vpn.example.org, porta 8899",
        "ok arquivo ca.crt: CN=Prumo CA vence em " + Date(pki.ca.notAfter) + ", daqui a 700 dia(s)",
        "ok arquivo cliente3.crt: CN=cliente3 vence em " + Date(pki.client.notAfter) + ", daqui a 700 dia(s)",
        "ok arquivo cliente3.key: a chave privada do certificado cliente3.crt",
        "ok início cliente3.ovpn: o valor \"OpenVPN\" de HKEY_CURRENT_USER\\" + std::string(kRunKey) +
            " inicia o OpenVPN GUI com --connect cliente3.ovpn no logon",
        "ok OpenVPN GUI cliente3.ovpn: o OpenVPN GUI lista os perfis de " + kConfig,
        "ok túnel cliente3.ovpn: nenhum registro do OpenVPN ainda (" + kLogFolder + "\\cliente3.log)",
    };
    // The whole vector is compared, so the order of the checks and each line's exact text are both
    // fixed here. There is no firewall or service line, because a client saved without /servico
    // has neither.
    EXPECT_EQ(expected, checked.lines);
    // The whole-machine code follows only because every line is ok.
    EXPECT_EQ(kCheckExitWhole, checked.exit);
}

// One thing changed after the save, and the line that tells it.
struct HealthCase {
    const char* name;
    // Run before SavedMachine, so the save issues and stores certificates with these changes.
    std::function<void(Pki&)> before;  // the PKI as the save found it
    // Run after the save and before the check. Rows that pass nullptr check the machine as saved.
    std::function<void(M&)> after;         // what happened since
    int exit;
    std::string line;  // among the lines
    UnattendedOptions save = SaveOf(kCliente3);
    // The expiry window. CertificateEndsAfterTheDays sets 9 with a 10-day certificate, so that
    // certificate reads ok instead of atenção.
    int days = 30;
    // Passed to the check only, never to the save. RunValueUnseenAsSystem uses it to turn the
    // missing Run value from falha into atenção.
    RunContext context = {};
};

class HealthTest : public ::testing::TestWithParam<HealthCase> {};

TEST_P(HealthTest, TellsWhatChangedAndEndsWithItsCode)
{
    // Each row breaks one thing on a saved machine, so the exit code follows the level of that one
    // line: falha gives kCheckExitBroken, atenção gives kCheckExitAttention, and ok leaves
    // kCheckExitWhole.
    const HealthCase& c = GetParam();
    Pki pki;
    // The std::function members may be empty, since rows pass nullptr, so each is called only when
    // set.
    if (c.before)
        c.before(pki);
    M machine = SavedMachine(pki, c.save);
    if (c.after)
        c.after(machine);
    const Checked checked = Check(machine, c.days, c.context);
    // The line may sit anywhere among the lines. On failure the whole list is printed, to show
    // what was reported instead.
    EXPECT_NE(checked.lines.end(), std::find(checked.lines.begin(), checked.lines.end(), c.line))
        << ::testing::PrintToString(checked.lines);
    EXPECT_EQ(c.exit, checked.exit) << ::testing::PrintToString(checked.lines);
}

// The per-user log the check reads for cliente3 when the save did not use the service.
const std::string kLog = kLogFolder + "\\cliente3.log";

// OpenVPN's log of a start that connected, and of one the server's certificate ended.
const std::string kConnectedLog =
    "2026-12-14 20:49:16 OpenVPN 2.6.14 x86_64-pc-linux-gnu [SSL (OpenSSL)] [LZO]\n"
    "2026-12-14 20:49:17 Initialization Sequence Completed\n";
// Two TLS Error lines at the same time. TunnelFailed expects the later one, naming the failed
// handshake, as the reported cause.
const std::string kFailedLog =
    "2026-12-14 20:49:16 OpenVPN 2.6.14 x86_64-pc-linux-gnu [SSL (OpenSSL)] [LZO]\n"
    "2026-12-14 20:50:16 TLS Error: TLS key negotiation failed to occur within 60 seconds (check your network "
    "connectivity)\n"
    "2026-12-14 20:50:16 TLS Error: TLS handshake failed\n";

// Rows change one thing each. Expiry rows move notAfter or the fake clock measured in kDay steps.
// Registry rows erase or add Run values by their fake key names. Tunnel rows write a log under
// kLog, and firewall and service rows change the fake's firewall and service fields.
INSTANTIATE_TEST_SUITE_P(
    States, HealthTest,
    ::testing::Values(
        HealthCase{"KeyDeleted", nullptr, [](M& m) { m.files.erase(kConfig + "\\cliente3.key"); }, kCheckExitBroken,
                   "falha arquivo cliente3.key: não encontrado: " + kConfig + "\\cliente3.key"},
        HealthCase{"KeyUnreadable", nullptr,
                   [](M& m) {
                       // A fault keyed by the operation and path, with a system error code and
                       // message. The expected line shows the message without its final period.
                       m.fault = testing::Fault{"read " + kConfig + "\\cliente3.key", {5, "Access is denied."}};
                   },
                   kCheckExitAttention,
                   "atenção arquivo cliente3.key: não foi possível ler " + kConfig + "\\cliente3.key (Access is denied)"},
        HealthCase{"KeyOfAnotherCertificate", nullptr,
                   [](M& m) { m.keysIn[Bytes(10)] = {PrivateKey::Form::Pkcs8, "another public key"}; },
                   kCheckExitBroken, "falha arquivo cliente3.key: a chave não é a do certificado do item 9 (cliente3.crt)"},
        HealthCase{"CertificateExpired",
                   [](Pki& p) { p.client.notAfter = kNow + 2 * kDay; },
                   [](M& m) { m.utcNow = kNow + 3 * kDay; }, kCheckExitBroken,
                   "falha arquivo cliente3.crt: o certificado CN=cliente3 venceu em " + Date(kNow + 2 * kDay)},
        HealthCase{"CertificateEndsWithinTheDays", [](Pki& p) { p.client.notAfter = kNow + 10 * kDay; }, nullptr,
                   kCheckExitAttention,
                   "atenção arquivo cliente3.crt: CN=cliente3 vence em " + Date(kNow + 10 * kDay) +
                       ", daqui a 10 dia(s): gere certificados novos e salve de novo antes dessa data"},
        HealthCase{"CertificateEndsAfterTheDays", [](Pki& p) { p.client.notAfter = kNow + 10 * kDay; }, nullptr,
                   kCheckExitWhole,
                   "ok arquivo cliente3.crt: CN=cliente3 vence em " + Date(kNow + 10 * kDay) + ", daqui a 10 dia(s)",
                   SaveOf(kCliente3), 9},
        HealthCase{"AuthorityEndsSoon", [](Pki& p) { p.ca.notAfter = kNow + 20 * kDay; }, nullptr,
                   kCheckExitAttention,
                   "atenção arquivo ca.crt: CN=Prumo CA vence em " + Date(kNow + 20 * kDay) +
                       ", daqui a 20 dia(s): gere certificados novos e salve de novo antes dessa data"},
        HealthCase{"RunValueRemoved", nullptr, [](M& m) { m.registry.erase("HKCU\\" + kRun + "OpenVPN"); },
                   kCheckExitBroken,
                   "falha início cliente3.ovpn: nenhum valor da chave Run (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) "
                   "inicia o OpenVPN GUI desta instalação com --connect cliente3.ovpn: o túnel não sobe no logon; "
                   "salve de novo"},
        HealthCase{"RunValueUnseenAsSystem", nullptr, [](M& m) { m.registry.erase("HKCU\\" + kRun + "OpenVPN"); },
                   kCheckExitAttention,
                   "atenção início cliente3.ovpn: nenhum valor da chave Run (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) "
                   "inicia o OpenVPN GUI com --connect cliente3.ovpn, e ninguém está conectado à área de trabalho: a "
                   "chave Run de uma pessoa só pode ser lida enquanto ela está conectada",
                   SaveOf(kCliente3), 30, RunContext{true, true}},
        HealthCase{"InstallersValueBackAfterTheSave", nullptr,
                   [](M& m) { m.registry["HKLM32\\" + kRun + "OpenVPN-GUI"] = "\"" + kExe + "\""; },
                   kCheckExitAttention,
                   "atenção início cliente3.ovpn: o valor \"OpenVPN-GUI\" de HKEY_LOCAL_MACHINE (32 bits)\\" +
                       std::string(kRunKey) +
                       " inicia o OpenVPN GUI sem o perfil e pode vencer a corrida do logon; salve de novo para "
                       "alinhá-lo"},
        HealthCase{"GuiLooksElsewhere", nullptr,
                   [](M& m) { m.registry["HKLM\\SOFTWARE\\OpenVPN\\config_dir"] = "D:\\perfis"; }, kCheckExitBroken,
                   "falha OpenVPN GUI cliente3.ovpn: o OpenVPN GUI procura perfis em D:\\perfis e em "
                   "C:\\Users\\ana\\OpenVPN\\config, não em " +
                       kConfig + ": ele não vê o perfil"},
        HealthCase{"TunnelConnected", nullptr, [](M& m) { m.files[kLog] = kConnectedLog; }, kCheckExitWhole,
                   "ok túnel cliente3.ovpn: conectou em 2026-12-14 20:49:17 (Initialization Sequence Completed), "
                   "segundo " +
                       kLog},
        HealthCase{"TunnelFailed", nullptr, [](M& m) { m.files[kLog] = kFailedLog; }, kCheckExitAttention,
                   "atenção túnel cliente3.ovpn: a última partida falhou em 2026-12-14 20:50:16: TLS Error: TLS "
                   "handshake failed (" +
                       kLog + ")"},
        // The log's folder is the person's to name: a link is not followed.
        HealthCase{"TunnelLogThroughALink", nullptr,
                   [](M& m) {
                       // The log's content alone would read as connected.
                       m.files[kLog] = kConnectedLog;
                       // Marking the path a link makes the read fail, so the row expects atenção
                       // with the access error, not the ok of TunnelConnected.
                       m.links.insert(kLog);
                   },
                   kCheckExitAttention,
                   "atenção túnel cliente3.ovpn: não foi possível ler " + kLog +
                       " (The file cannot be accessed by the system)"},
        HealthCase{"SomethingElseUnderTheLogsName", nullptr, [](M& m) { m.files[kLog] = "password=hunter2\n"; },
                   kCheckExitAttention, "atenção túnel cliente3.ovpn: a última partida ainda não conectou (" + kLog + ")"},
        HealthCase{"AnInterruptedSave", nullptr,
                   [](M& m) { m.files[kConfig + "\\Prumo.journal"] = "replace\tC:\\x\n"; }, kCheckExitBroken,
                   "falha gravação: uma gravação foi interrompida e deixou " + kConfig +
                       "\\Prumo.journal: a próxima gravação, ou /remover, a desfaz ou completa"},
        HealthCase{"ServerWithItsRule", nullptr, nullptr, kCheckExitWhole,
                   "ok firewall: a regra \"Prumo - Servidor OpenVPN\" libera a porta TCP 8899", SaveOf(kServerOption)},
        HealthCase{"ServerWhoseRuleWasDeleted", nullptr, [](M& m) { m.firewallRules.clear(); }, kCheckExitBroken,
                   "falha firewall: nenhuma regra do Prumo libera a porta TCP 8899 no Firewall do Windows: os clientes "
                   "não chegam ao servidor; salve de novo",
                   SaveOf(kServerOption)},
        HealthCase{"ServerUnderAPolicyThatIgnoresLocalRules", nullptr,
                   [](M& m) { m.firewallLocalRules = LocalRules::OverriddenByPolicy; }, kCheckExitBroken,
                   "falha firewall: a regra do Prumo libera a porta TCP 8899, mas " +
                       std::string(texts::kFirewallPolicyOverrides),
                   SaveOf(kServerOption)},
        HealthCase{"ServerWhoseFirewallCannotList", nullptr,
                   [](M& m) { m.firewallCannotFind = SystemError{0x80004001, "Not implemented"}; },
                   kCheckExitAttention,
                   "atenção firewall: não foi possível confirmar a porta TCP 8899: " +
                       FillIn(texts::kFirewallCannotList, {"Not implemented"}),
                   SaveOf(kServerOption)},
        HealthCase{"ServiceRunning", nullptr, nullptr, kCheckExitWhole,
                   "ok serviço OpenVPNService: instalado, inicia com o Windows e está em execução",
                   SaveOf(kCliente3, true)},
        HealthCase{"ServiceSetToManual", nullptr, [](M& m) { m.serviceState = {true, false, false}; },
                   kCheckExitBroken,
                   "falha serviço OpenVPNService: o serviço OpenVPNService não inicia com o Windows: sc config "
                   "OpenVPNService start= auto",
                   SaveOf(kCliente3, true)},
        HealthCase{"ServiceStopped", nullptr, [](M& m) { m.serviceState = {true, true, false}; },
                   kCheckExitAttention,
                   "atenção serviço OpenVPNService: o serviço OpenVPNService inicia com o Windows, mas não está em "
                   "execução agora: sc start OpenVPNService",
                   SaveOf(kCliente3, true)},
        HealthCase{"ServiceUninstalled", nullptr, [](M& m) { m.serviceState = {}; }, kCheckExitBroken,
                   "falha serviço OpenVPNService: o serviço OpenVPNService não está instalado: nada inicia o perfil",
                   SaveOf(kCliente3, true)},
        HealthCase{"ServiceRoleTunnelFromTheServicesLog", nullptr,
                   [](M& m) { m.files[kRoot + "\\log\\cliente3.log"] = kConnectedLog; }, kCheckExitWhole,
                   "ok túnel cliente3.ovpn: conectou em 2026-12-14 20:49:17 (Initialization Sequence Completed), "
                   "segundo " +
                       kRoot + "\\log\\cliente3.log",
                   SaveOf(kCliente3, true)},
        // A role saved before the last one keeps its profile in OpenVPN GUI's list; the machine's
        // role is the one its log-on starts.
        HealthCase{"AnEarlierRolesProfile", nullptr,
                   [](M& m) {
                       // A second client certificate and key are placed on the fake machine so a
                       // second save can issue role 2; ca is cleared so it is not taken as an
                       // authority.
                       Certificate client2 = testing::Issued("cliente2", "Prumo CA");
                       client2.ca = false;
                       m.certificatesIn[Bytes(7)] = {client2};
                       m.keysIn[Bytes(8)] = {PrivateKey::Form::Pkcs8, "cliente2 public key"};
                       Platform platform = m.platform();
                       UnattendedOptions later = SaveOf(2);
                       // Saving role 2 after role 3 makes role 2 the one started at log-on. An
                       // ASSERT inside the lambda only returns from the lambda, so a failure here
                       // still lets the rest of the test run.
                       ASSERT_EQ(kExitDone, RunUnattended(later, platform, {}));
                       // Cleared for the same reason as in SavedMachine: Check must see only its
                       // own notes and journal.
                       m.notes.clear();
                       m.journal.clear();
                   },
                   kCheckExitWhole,
                   "ok início cliente3.ovpn: não inicia no logon: outro papel do Prumo é o que inicia; este perfil "
                   "fica só na lista do OpenVPN GUI"}),
    [](const auto& row) { return std::string(row.param.name); });

// Nothing of the tool's: one line, exit 5.
TEST(Health, NoRoleIsOneLineAndExit5)
{
    Pki pki;
    M machine = testing::MachineWithPki(pki);
    // A profile under the role's name that the save did not write. It counts as no role, and it is
    // the only line reported.
    machine.files[kConfig + "\\cliente3.ovpn"] = "client\r\nremote elsewhere 1194\r\n";  // an administrator's own
    const Checked checked = Check(machine);
    EXPECT_EQ(kCheckExitNoRole, checked.exit);
    EXPECT_EQ(std::vector<std::string>{"falha papel: nenhum perfil gravado pelo Prumo em " + kConfig}, checked.lines);

    // A default-constructed fake with no installation at all, which also yields the no-role code.
    M bare;
    EXPECT_EQ(kCheckExitNoRole, Check(bare).exit);
    // The one line is read from bare.notes, because the Check call above kept only its exit code.
    EXPECT_EQ(std::vector<std::string>{"falha papel: " + std::string(texts::kCheckNoInstallation)}, bare.notes);
}

}  // namespace
}  // namespace prumo
