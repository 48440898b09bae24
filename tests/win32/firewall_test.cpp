// The firewall adapter against COM under Wine: with the tests' double of the firewall's classes
// (registered in the prefix), whose rules file says what was kept, and once with Wine's own,
// which takes every call and keeps nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include "firewall_rules_file.h"
#include "scratch.h"
#include "setup/changes/server_port.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "win32/firewall_win32.h"
#include "win32/text.h"

namespace prumo::win32 {
namespace {

using prumo::testing::KeptRule;
using prumo::testing::KeptRules;
using prumo::testing::ScratchFolder;

struct FirewallDouble : ::testing::Test {
    ScratchFolder scratch;
    std::wstring rulesFile = scratch / L"firewall-rules.txt";
    Win32Firewall firewall;
    struct Notes : Log {
        std::vector<std::string> lines;
        void Note(const std::string& line) override { lines.push_back(line); }
    } log;

    void SetUp() override { SetEnvironmentVariableW(L"PRUMO_FIREWALL_RULES", rulesFile.c_str()); }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_RULES", nullptr);
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_FAIL", nullptr);
    }

    static std::string Reason(DWORD code) { return WithoutTrailingStops(ErrorText(code)); }

    static KeptRule Kept(const std::string& port)
    {
        return prumo::testing::ServerRuleKept(texts::kFirewallRuleName, texts::kFirewallRuleDescription,
                                              texts::kFirewallRuleGrouping, port);
    }
};

TEST_F(FirewallDouble, TheAdapterAddsFindsAndRemovesOurRules)
{
    std::unique_ptr<FirewallRules> rules;
    ASSERT_FALSE(firewall.Open(rules)) << "the double is not registered in this prefix";
    ASSERT_TRUE(rules);
    const FirewallRule rule = ServerPortRule("8899");
    std::vector<FirewallRule> found;
    EXPECT_FALSE(rules->FindAll(rule.name, found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(rules->Add(rule));
    EXPECT_FALSE(rules->Add(rule));  // a second of the name, as the real firewall keeps it
    EXPECT_EQ((std::vector<KeptRule>{Kept("8899"), Kept("8899")}), KeptRules(rulesFile));
    ASSERT_FALSE(rules->FindAll(rule.name, found));
    EXPECT_EQ((std::vector<FirewallRule>{rule, rule}), found);  // read back whole, flags included
    EXPECT_FALSE(rules->Remove(rule.name, rule.grouping));
    EXPECT_EQ(1u, KeptRules(rulesFile).size());
    EXPECT_FALSE(rules->Remove(rule.name, rule.grouping));
    EXPECT_FALSE(rules->Remove(rule.name, rule.grouping));  // none left: no effect, no error
    EXPECT_FALSE(rules->FindAll(rule.name, found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(KeptRules(rulesFile).empty());
}

// An administrator's rule of the same name in another grouping is theirs: a client save, or a
// server save that replaces its own, leaves it as it was.
TEST_F(FirewallDouble, ARuleOfTheNameInAnotherGroupingStays)
{
    FirewallRule theirs = ServerPortRule("500");
    theirs.grouping = "Administração";
    theirs.description = "IPsec";
    {
        std::unique_ptr<FirewallRules> rules;
        ASSERT_FALSE(firewall.Open(rules)) << "the double is not registered in this prefix";
        ASSERT_FALSE(rules->Add(theirs));
    }
    const KeptRule kept = prumo::testing::ServerRuleKept(theirs.name, theirs.description, theirs.grouping, "500");
    ASSERT_FALSE(UpdateServerPortRule(true, "8899", firewall, log));
    EXPECT_EQ((std::vector<KeptRule>{kept, Kept("8899")}), KeptRules(rulesFile));
    ASSERT_FALSE(UpdateServerPortRule(true, "1194", firewall, log));
    EXPECT_EQ((std::vector<KeptRule>{kept, Kept("1194")}), KeptRules(rulesFile));
    ASSERT_FALSE(UpdateServerPortRule(false, "1194", firewall, log));
    EXPECT_EQ(std::vector<KeptRule>{kept}, KeptRules(rulesFile));
}

// A firewall whose policy ignores local rules, or that blocks every inbound connection, lets no
// client in whatever the rule says: the save says so rather than confirming.
TEST_F(FirewallDouble, LocalRulesTheFirewallDoesNotApplyAreTold)
{
    for (const auto& [state, why] : {std::pair{L"policy", texts::kFirewallPolicyOverrides},
                                     std::pair{L"inbound", texts::kFirewallInboundBlocked}}) {
        SCOPED_TRACE(Narrow(state));
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_MODIFY_STATE", state);
        EXPECT_EQ(ServerPortWarning("8899", false, why),
                  UpdateServerPortRule(true, "8899", firewall, log).value_or("<no warning>"));
        EXPECT_EQ(std::vector<KeptRule>{Kept("8899")}, KeptRules(rulesFile));
    }
    SetEnvironmentVariableW(L"PRUMO_FIREWALL_MODIFY_STATE", nullptr);
}

TEST_F(FirewallDouble, ServerSavesLeaveOneRuleForTheLastPortAndAClientNone)
{
    ASSERT_FALSE(UpdateServerPortRule(true, "8899", firewall, log));
    EXPECT_EQ(std::vector<KeptRule>{Kept("8899")}, KeptRules(rulesFile));
    ASSERT_FALSE(UpdateServerPortRule(true, "1194", firewall, log));
    EXPECT_EQ(std::vector<KeptRule>{Kept("1194")}, KeptRules(rulesFile));
    ASSERT_FALSE(UpdateServerPortRule(false, "1194", firewall, log));
    EXPECT_TRUE(KeptRules(rulesFile).empty());
    EXPECT_EQ((std::vector<std::string>{FirewallRuleNote(false, "8899"), FirewallRuleNote(true, "1194"),
                                        FirewallRuleRemovedNote()}),
              log.lines);
}

TEST_F(FirewallDouble, FailuresCarryTheSystemsReason)
{
    struct Case {
        const wchar_t* fail;
        std::string warning;
    } cases[] = {
        {L"service", ServerPortWarning("8899", false, FillIn(texts::kFirewallCannotOpen, {Reason(EPT_S_NOT_REGISTERED)}))},
        {L"add", ServerPortWarning("8899", false, FillIn(texts::kFirewallCannotAdd, {Reason(ERROR_ACCESS_DENIED)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.fail));
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_FAIL", c.fail);
        EXPECT_EQ(c.warning, UpdateServerPortRule(true, "8899", firewall, log).value_or("<no warning>"));
        EXPECT_TRUE(KeptRules(rulesFile).empty());
    }
    EXPECT_TRUE(log.lines.empty());
}

// Wine's own classes take every call and keep nothing, and cannot list rules: nothing crashes,
// and the warning says the port could not be confirmed open, with the command that opens it.
TEST_F(FirewallDouble, WinesOwnFirewallIsToldAsUnconfirmed)
{
    const prumo::testing::WinesOwnFirewall winesOwn;
    ASSERT_TRUE(winesOwn.Undone()) << "PRUMO_FIREWALL_DOUBLE names the double, registered in this prefix";
    const std::optional<std::string> warning = UpdateServerPortRule(true, "8899", firewall, log);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->starts_with("Não foi possível confirmar que a porta TCP 8899 do servidor está liberada no "
                                     "Firewall do Windows: o firewall não informa que regras tem ("))
        << *warning;
    EXPECT_TRUE(warning->ends_with(FirewallAddCommand("8899"))) << *warning;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(KeptRules(rulesFile).empty());
}

}  // namespace
}  // namespace prumo::win32
