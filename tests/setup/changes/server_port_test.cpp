// The server's port in the firewall, through the whole save with the fake machine: one rule
// of the fixed name on the server, none on a client, and every failure told in place of the
// confirmation with the files and the log-on start kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ports/fake_machine.h"
#include "setup/changes/server_port.h"
#include "setup/commands/save.h"
#include "setup/commands/unattended.h"
#include "setup/model/profile.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

const std::string kExe = "C:\\OpenVPN\\bin\\openvpn-gui.exe";
// Index 0 is the profile a server save writes, index 1 the one client 2 writes; the failure test
// picks by role.
const std::string kProfileOf[] = {"C:\\VPN\\config\\server.ovpn", "C:\\VPN\\config\\cliente2.ovpn"};
// The per-user log-on Run value; a failed firewall step must leave it written.
const std::string kRun = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN";
// Role option for client 2, passed to ChooseRole like kServerOption; that save writes
// cliente2.ovpn.
constexpr std::size_t kCliente2 = 2;

// Built by the code under test, so expectations carry the same fields the save writes and differ
// only in port or name.
FirewallRule RuleFor(const std::string& port) { return ServerPortRule(port); }

FirewallRule OtherProgramsRule()
{
    // Our own rule shape renamed, so only the name tells it apart from ours.
    FirewallRule rule = RuleFor("3389");
    rule.name = "Remote Desktop";
    return rule;
}

// An administrator's own rule under the tool's name, in a grouping of theirs: not ours.
FirewallRule AdministratorsRuleOfTheName()
{
    // Same name as ours, with only the grouping different, so removal has to match on grouping as
    // well as name.
    FirewallRule rule = RuleFor("500");
    rule.grouping = "IPsec";
    return rule;
}

struct ServerPort : ::testing::Test {
    testing::FakeMachine machine;

    void SetUp() override
    {
        machine.files[kExe] = "MZ";
        machine.folders.insert("C:\\VPN\\config");
        // The installer recorded the installation, so OpenVPN GUI lists its config folder.
        machine.registry["HKLM\\SOFTWARE\\OpenVPN\\"] = "C:\\VPN";
        // Twenty-four distinct bundle items; the number in each text keeps them apart.
        for (int item = 1; item <= 24; ++item)
            machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    }

    // Builds a fresh SetupState on every call while the machine persists, so steps in one test see
    // the files, registry and firewall rules that earlier saves left.
    SaveOutcome SaveAs(std::size_t option, const std::string& port)
    {
        SetupState state;
        state.executablePath = kExe;
        state.installRoot = "C:\\VPN";
        state.rootDerivedFrom = kExe;
        state.serverAddress = "vpn.example.org";
        state.port = port;
        // Fills the role-dependent fields from the option, after the common ones are set.
        ChooseRole(state, option);
        // Messages, notes and journal are cleared so each assertion sees only this save.
        machine.shown.clear();
        machine.notes.clear();
        machine.journal.clear();
        Platform platform = machine.platform();
        return Save(state, platform);
    }

    // Keeps the machine's order, so comparisons against it also check where each rule sits.
    std::vector<FirewallRule> RulesNamed(const std::string& name) const
    {
        std::vector<FirewallRule> rules;
        std::copy_if(machine.firewallRules.begin(), machine.firewallRules.end(), std::back_inserter(rules),
                     [&](const FirewallRule& rule) { return rule.name == name; });
        return rules;
    }

    // True when any start of the GUI was journaled, whatever its arguments.
    bool Launched() const
    {
        return std::any_of(machine.journal.begin(), machine.journal.end(),
                           [](const std::string& entry) { return entry.starts_with("launch "); });
    }
};

TEST_F(ServerPort, EachSaveLeavesOneRuleForTheServersPortAndNoneOnAClient)
{
    // An earlier setup left two rules of the name (Add keeps duplicates); another program's
    // rule, and an administrator's of the same name in another grouping, are never touched.
    machine.firewallRules = {RuleFor("443"), AdministratorsRuleOfTheName(), OtherProgramsRule(), RuleFor("443")};
    // One save per row, run in order against the same machine.
    struct Step {
        const char* what;
        std::size_t option;
        std::string port;
        std::vector<FirewallRule> rules;  // of the fixed name, after the save
        std::vector<std::string> firewallNotes;
    } steps[] = {
        {"server over two old rules", kServerOption, "8899", {RuleFor("8899")}, {FirewallRuleNote(true, "8899")}},
        {"server again, same port", kServerOption, "8899", {RuleFor("8899")}, {FirewallRuleNote(true, "8899")}},
        {"server on another port", kServerOption, " 01194 ", {RuleFor("1194")}, {FirewallRuleNote(true, "1194")}},
        {"client 2", kCliente2, "1194", {}, {FirewallRuleRemovedNote()}},
        {"client 2 again: nothing to remove", kCliente2, "1194", {}, {}},
        {"server on a machine without the rule", kServerOption, "8899", {RuleFor("8899")},
         {FirewallRuleNote(false, "8899")}},
    };
    // The port " 01194 " is stored as 1194. The first client save removes our rule and says so;
    // the second has nothing to remove and adds no firewall note. The last server save gets the
    // note form for a machine without the rule.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // ASSERT ends the loop at the first failed save, since later rows depend on what it left.
        ASSERT_EQ(SaveOutcome::Finished, SaveAs(step.option, step.port));
        std::vector<FirewallRule> named = step.rules;
        // The administrator's rule stays first in the list; ours always follows it, whatever was
        // removed.
        named.insert(named.begin(), AdministratorsRuleOfTheName());
        EXPECT_EQ(named, RulesNamed(texts::kFirewallRuleName));
        EXPECT_EQ(std::vector<FirewallRule>{OtherProgramsRule()}, RulesNamed("Remote Desktop"));
        std::vector<std::string> firewallNotes;
        std::copy_if(machine.notes.begin(), machine.notes.end(), std::back_inserter(firewallNotes),
                     [](const std::string& note) { return note.starts_with("Firewall do Windows"); });
        EXPECT_EQ(step.firewallNotes, firewallNotes);
        // Firewall news goes to the notes; the user sees only the confirmation.
        ASSERT_EQ(1u, machine.shown.size());
        EXPECT_EQ(texts::kSaved, machine.shown[0].text);
    }
    // Index 1 is ours, the administrator's rule being first; it must be an enabled inbound TCP
    // allow rule for every profile, in the tool's grouping.
    const FirewallRule rule = RulesNamed(texts::kFirewallRuleName).at(1);
    EXPECT_TRUE(rule.tcp && rule.inbound && rule.allow && rule.enabled && rule.everyProfile);
    EXPECT_EQ(texts::kFirewallRuleGrouping, rule.grouping);
}

// The rule is set after the Run value and before OpenVPN GUI is started.
TEST_F(ServerPort, TheRuleComesBetweenTheRunValueAndTheLaunch)
{
    ASSERT_EQ(SaveOutcome::Finished, SaveAs(kServerOption, "8899"));
    // Index of the first entry with the prefix, counted from the journal's start.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(machine.journal.begin(), machine.journal.end(),
                            [&](const std::string& entry) { return entry.starts_with(prefix); }) -
               machine.journal.begin();
    };
    // Registry entries are journaled with the value name in quotes; the Run value is written
    // before the firewall is opened.
    EXPECT_LT(at("registry \""), at("firewall open"));
    EXPECT_LT(at("firewall add"), at("launch "));
}

// Each pairs a result code with the system's message; the warnings quote the message without its
// final period, as the expected texts show.
const SystemError kServiceStopped{0x800706D9, "There are no more endpoints available from the endpoint mapper."};
const SystemError kDenied{0x80070005, "Access is denied."};
const SystemError kNotImplemented{0x80004001, "Not implemented"};

struct FailureCase {
    const char* name;
    std::size_t option;
    // A plain function pointer: the captureless lambdas in the rows convert to it.
    void (*arrange)(testing::FakeMachine&);
    std::string warning;
};

class ServerPortFailure : public ServerPort, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ServerPortFailure, IsToldInPlaceOfTheConfirmationAndTheSetupStays)
{
    const FailureCase& c = GetParam();
    // A rule of ours is already present, so the removal step runs before the add.
    machine.firewallRules = {RuleFor("443")};
    c.arrange(machine);
    ASSERT_EQ(SaveOutcome::Incomplete, SaveAs(c.option, "8899"));

    // The profile, the Run value and the GUI launch all go ahead despite the firewall failure: the
    // server profile holds the chosen port, the client's a remote line.
    const bool server = c.option == kServerOption;
    EXPECT_NE(std::string::npos, machine.files[kProfileOf[server ? 0 : 1]].find(server ? "port 8899" : "remote "));
    EXPECT_EQ("\"" + kExe + "\" --connect " + (server ? "server.ovpn" : "cliente2.ovpn"), machine.registry[kRun]);
    EXPECT_TRUE(Launched());
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
    // The warning takes the confirmation's place as the only message.
    EXPECT_EQ(c.warning, machine.shown[0].text);
}

using M = testing::FakeMachine;

// Faults are keyed by step name (open, add, remove). The flags make removal keep the rule or
// additions keep nothing, override or block local rules, or make listing fail. Server rows expect
// ServerPortWarning with the port; client rows expect ServerRuleWarning, since a client save only
// removes. The boolean argument is true only in the listing rows.
INSTANTIATE_TEST_SUITE_P(
    EachFailure, ServerPortFailure,
    ::testing::Values(
        FailureCase{"ServiceStopped", kServerOption, [](M& m) { m.fault = testing::Fault{"firewall open", kServiceStopped}; },
                    ServerPortWarning("8899", false,
                                             FillIn(texts::kFirewallCannotOpen, {"There are no more endpoints available from "
                                                                       "the endpoint mapper"}))},
        FailureCase{"AddDenied", kServerOption, [](M& m) { m.fault = testing::Fault{"firewall add", kDenied}; },
                    ServerPortWarning("8899", false, FillIn(texts::kFirewallCannotAdd, {"Access is denied"}))},
        FailureCase{"OldRuleNotRemoved", kServerOption,
                    [](M& m) { m.fault = testing::Fault{"firewall remove", kDenied}; },
                    ServerPortWarning("8899", false, FillIn(texts::kFirewallCannotRemove, {"Access is denied"}))},
        FailureCase{"RemoveLeavesTheRule", kServerOption, [](M& m) { m.firewallRemoveKeeps = true; },
                    ServerPortWarning("8899", false, texts::kFirewallRulesStay)},
        FailureCase{"AddKeepsNothing", kServerOption, [](M& m) { m.firewallKeepsNothing = true; },
                    ServerPortWarning("8899", false, texts::kFirewallKeptNothing)},
        // The rule is there, but the firewall lets nobody in by it.
        FailureCase{"PolicyOverridesLocalRules", kServerOption,
                    [](M& m) { m.firewallLocalRules = LocalRules::OverriddenByPolicy; },
                    ServerPortWarning("8899", false, texts::kFirewallPolicyOverrides)},
        FailureCase{"InboundBlockedForAll", kServerOption,
                    [](M& m) { m.firewallLocalRules = LocalRules::InboundBlocked; },
                    ServerPortWarning("8899", false, texts::kFirewallInboundBlocked)},
        // Wine's firewall: every call says done, nothing is kept, Item is not implemented.
        FailureCase{"CannotListRules", kServerOption,
                    [](M& m) {
                        // Listing fails and nothing added is kept, yet the expected warning names
                        // the listing error rather than kFirewallKeptNothing.
                        m.firewallCannotFind = kNotImplemented;
                        m.firewallKeepsNothing = true;
                    },
                    ServerPortWarning("8899", true, FillIn(texts::kFirewallCannotList, {"Not implemented"}))},
        FailureCase{"ClientServiceStopped", kCliente2,
                    [](M& m) { m.fault = testing::Fault{"firewall open", kServiceStopped}; },
                    ServerRuleWarning(false, FillIn(texts::kFirewallCannotOpen, {"There are no more endpoints available "
                                                                              "from the endpoint mapper"}))},
        FailureCase{"ClientRuleNotRemoved", kCliente2,
                    [](M& m) { m.fault = testing::Fault{"firewall remove", kDenied}; },
                    ServerRuleWarning(false, FillIn(texts::kFirewallCannotRemove, {"Access is denied"}))},
        FailureCase{"ClientCannotListRules", kCliente2, [](M& m) { m.firewallCannotFind = kNotImplemented; },
                    ServerRuleWarning(true, FillIn(texts::kFirewallCannotList, {"Not implemented"}))}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServerPort, AFailedLaunchAndAFailedRuleAreBothTold)
{
    // The add fails and, through moreFaults, the launch fails as well.
    machine.fault = testing::Fault{"firewall add", kDenied};
    machine.moreFaults = {testing::Fault{"launch", {2, "The system cannot find the file specified."}}};
    ASSERT_EQ(SaveOutcome::Incomplete, SaveAs(kServerOption, "8899"));
    ASSERT_EQ(2u, machine.shown.size());
    // The launch error comes first, then the firewall warning; neither hides the other.
    EXPECT_EQ(MessageKind::Error, machine.shown[0].kind);
    EXPECT_EQ(ServerPortWarning("8899", false, FillIn(texts::kFirewallCannotAdd, {"Access is denied"})),
              machine.shown[1].text);
}

TEST(ServerPortWarning, GivesTheCommandThatOpensThePortByHand)
{
    const std::string text = ServerPortWarning("1194", false, "x");
    // The hand-run command carries the fixed rule name and the port, with the same direction,
    // protocol, profile and state as the rule the save adds.
    EXPECT_NE(std::string::npos, text.find("\nnetsh advfirewall firewall add rule name=\"Prumo - Servidor OpenVPN\" "
                                           "dir=in action=allow protocol=TCP localport=1194 profile=any enable=yes"))
        << text;
    // The reason follows a colon and is closed with a period and a line break.
    EXPECT_TRUE(text.starts_with("A porta TCP 1194 do servidor não pôde ser liberada no Firewall do Windows: x.\n"));
}

// A deployment tool learns it from the exit code, and the log says which step.
TEST(ServerPortUnattended, AFailedRuleEndsWithExitFourAndItsWordsInTheLog)
{
    // A fresh machine with nothing recorded in the registry, so the installation is found at the
    // default folder.
    testing::FakeMachine machine;
    const std::string root = "C:\\Program Files\\OpenVPN";
    machine.files[root + "\\bin\\openvpn-gui.exe"] = "MZ";
    machine.folders.insert(root + "\\config");
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM-----\n";
    machine.fault = testing::Fault{"firewall add", kDenied};
    UnattendedOptions options;
    options.role = kServerOption;
    // porta is the unattended option field for the port.
    options.porta = "1194";
    Platform platform = machine.platform();
    // A failed rule makes the run incomplete, not failed; everything else was saved.
    EXPECT_EQ(kExitIncomplete, RunUnattended(options, platform, {}));
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(ServerPortWarning("1194", false, FillIn(texts::kFirewallCannotAdd, {"Access is denied"})),
              machine.shown[0].text);
    // The Run value was written before the firewall step failed.
    EXPECT_TRUE(machine.registry.count("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"));
    // The last note reports the exit code, the four of this test's name.
    EXPECT_EQ(ResultNote(4), machine.notes.back());
    // Matched only up to "servi", so the rest of that wording is not pinned.
    EXPECT_NE(std::string::npos, machine.notes.back().find("(firewall, OpenVPN GUI, servi"));
}

}  // namespace
}  // namespace prumo
