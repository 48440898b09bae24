#include "server_port.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Why the rule is not known to be as it should: `unconfirmed` when the firewall would not
// say, rather than refused.
struct Problem {
    bool unconfirmed = false;
    std::string why;
};

std::string Reason(const SystemError& error) { return WithoutTrailingStops(error.text); }

// The port as the firewall takes it: the digits, without spaces or leading zeros.
std::string PortNumber(std::string_view text)
{
    unsigned long value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return std::to_string(value);
}

// Whether a rule the firewall holds is the tool's own: its name and its grouping. An
// administrator's rule of the same name in another grouping is not.
bool IsOurs(const FirewallRule& held) { return held.grouping == texts::kFirewallRuleGrouping; }

// The tool's rules of the name, as the firewall lists them.
SystemError FindOurs(FirewallRules& rules, const std::string& name, std::vector<FirewallRule>& ours)
{
    std::vector<FirewallRule> all;
    if (SystemError error = rules.FindAll(name, all))
        return error;
    ours.clear();
    for (FirewallRule& rule : all) {
        if (IsOurs(rule))
            ours.push_back(std::move(rule));
    }
    return {};
}

// Removes the tool's rules of the name one at a time until the firewall lists none. With a
// firewall that cannot list rules (Wine's says "not implemented") nobody can tell which are
// the tool's: none is removed, and the outcome stays unconfirmed.
std::optional<Problem> RemoveOurs(FirewallRules& rules, const std::string& name, int& removed)
{
    for (;;) {
        std::vector<FirewallRule> ours;
        if (const SystemError error = FindOurs(rules, name, ours))
            return Problem{true, FillIn(texts::kFirewallCannotList, {Reason(error)})};
        if (ours.empty())
            return std::nullopt;
        if (removed == kMaxRulesRemoved)
            return Problem{false, texts::kFirewallRulesStay};
        if (const SystemError error = rules.Remove(name, texts::kFirewallRuleGrouping))
            return Problem{false, FillIn(texts::kFirewallCannotRemove, {Reason(error)})};
        ++removed;
    }
}

// What makes the rule let the clients in; its description does not.
bool LetsTheSamePortIn(const FirewallRule& kept, const FirewallRule& rule)
{
    return kept.localPorts == rule.localPorts && kept.tcp && kept.inbound && kept.allow && kept.enabled &&
           kept.everyProfile;
}

// Local rules the firewall does not apply let nobody in, whatever they say. A firewall that
// cannot tell is taken at its rules' word.
std::optional<Problem> Overridden(FirewallRules& rules)
{
    LocalRules state = LocalRules::Applied;
    if (rules.LocalRulesState(state))
        return std::nullopt;
    switch (state) {
    case LocalRules::Applied: return std::nullopt;
    case LocalRules::OverriddenByPolicy: return Problem{false, texts::kFirewallPolicyOverrides};
    case LocalRules::InboundBlocked: return Problem{false, texts::kFirewallInboundBlocked};
    }
    return std::nullopt;
}

std::optional<Problem> OpenPort(FirewallRules& rules, const FirewallRule& rule, Log& log)
{
    int removed = 0;
    const std::optional<Problem> cleared = RemoveOurs(rules, rule.name, removed);
    if (cleared && !cleared->unconfirmed)
        return cleared;
    if (const SystemError error = rules.Add(rule))
        return Problem{false, FillIn(texts::kFirewallCannotAdd, {Reason(error)})};
    if (cleared)
        return cleared;
    // Read back: a firewall may accept a rule and keep nothing.
    std::vector<FirewallRule> kept;
    if (const SystemError error = FindOurs(rules, rule.name, kept))
        return Problem{true, FillIn(texts::kFirewallCannotList, {Reason(error)})};
    if (kept.empty())
        return Problem{false, texts::kFirewallKeptNothing};
    if (kept.size() > 1 || !LetsTheSamePortIn(kept.front(), rule))
        return Problem{false, texts::kFirewallRuleDiffers};
    if (std::optional<Problem> overridden = Overridden(rules))
        return overridden;
    log.Note(FirewallRuleNote(removed > 0, rule.localPorts));
    return std::nullopt;
}

std::optional<Problem> ClosePort(FirewallRules& rules, const std::string& name, Log& log)
{
    int removed = 0;
    if (std::optional<Problem> problem = RemoveOurs(rules, name, removed))
        return problem;
    if (removed > 0)
        log.Note(FirewallRuleRemovedNote());
    return std::nullopt;
}

}  // namespace

ServerPortState ReadServerPort(std::string_view port, Firewall& firewall)
{
    using Outcome = ServerPortState::Outcome;
    std::unique_ptr<FirewallRules> rules;
    if (const SystemError error = firewall.Open(rules))
        return {Outcome::Unknown, FillIn(texts::kFirewallCannotOpen, {Reason(error)})};
    const FirewallRule rule = ServerPortRule(port);
    std::vector<FirewallRule> ours;
    if (const SystemError error = FindOurs(*rules, rule.name, ours))
        return {Outcome::Unknown, FillIn(texts::kFirewallCannotList, {Reason(error)})};
    if (std::none_of(ours.begin(), ours.end(), [&](const FirewallRule& kept) { return LetsTheSamePortIn(kept, rule); }))
        return {Outcome::Closed, {}};
    if (const std::optional<Problem> overridden = Overridden(*rules))
        return {Outcome::Overridden, overridden->why};
    return {Outcome::Open, {}};
}

FirewallRule ServerPortRule(std::string_view port)
{
    FirewallRule rule;
    rule.name = texts::kFirewallRuleName;
    rule.description = texts::kFirewallRuleDescription;
    rule.grouping = texts::kFirewallRuleGrouping;
    rule.localPorts = PortNumber(port);
    return rule;
}

std::optional<std::string> UpdateServerPortRule(bool server, std::string_view port, Firewall& firewall, Log& log)
{
    const FirewallRule rule = ServerPortRule(port);
    std::optional<Problem> problem;
    {
        std::unique_ptr<FirewallRules> rules;
        if (const SystemError error = firewall.Open(rules))
            problem = Problem{false, FillIn(texts::kFirewallCannotOpen, {Reason(error)})};
        else
            problem = server ? OpenPort(*rules, rule, log) : ClosePort(*rules, rule.name, log);
    }  // the firewall is let go before anything is shown
    if (!problem)
        return std::nullopt;
    return server ? ServerPortWarning(rule.localPorts, problem->unconfirmed, problem->why)
                  : ServerRuleWarning(problem->unconfirmed, problem->why);
}

std::string ServerPortWarning(std::string_view port, bool unconfirmed, std::string_view why)
{
    return FillIn(unconfirmed ? texts::kServerPortUnconfirmed : texts::kServerPortNotOpened,
                  {port, why, FirewallAddCommand(port)});
}

std::string ServerRuleWarning(bool unconfirmed, std::string_view why)
{
    return FillIn(unconfirmed ? texts::kServerRuleUnconfirmed : texts::kServerRuleNotRemoved,
                  {texts::kFirewallRuleName, why, FillIn(texts::kFirewallDeleteCommand, {texts::kFirewallRuleName})});
}

std::string FirewallAddCommand(std::string_view port)
{
    return FillIn(texts::kFirewallAddCommand, {texts::kFirewallRuleName, port});
}

std::string FirewallRuleNote(bool replaced, std::string_view port)
{
    return FillIn(replaced ? texts::kNoteFirewallRuleReplaced : texts::kNoteFirewallRuleAdded,
                  {texts::kFirewallRuleName, port});
}

std::string FirewallRuleRemovedNote() { return FillIn(texts::kNoteFirewallRuleRemoved, {texts::kFirewallRuleName}); }

}  // namespace prumo
