// Windows Firewall as the setup logic reaches it: the inbound rules of the tool's one kind.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/text/errors.h"

namespace prumo {

// An inbound rule of Windows Firewall as the tool makes it: it lets TCP in on one local
// port, on every profile, for any program. What the firewall holds is read back into the
// same shape.
struct FirewallRule {
    std::string name;
    std::string description;
    std::string grouping;
    std::string localPorts;  // "1194"
    bool tcp = true;
    bool inbound = true;
    bool allow = true;
    bool enabled = true;
    bool everyProfile = true;

    bool operator==(const FirewallRule&) const = default;
};

// Whether the firewall applies local rules such as the tool's, as it tells of itself.
enum class LocalRules {
    Applied,
    OverriddenByPolicy,  // group policy makes it ignore local rules
    InboundBlocked,      // it blocks every inbound connection, whatever the rules
};

// The firewall's rules, open for changes until destroyed.
class FirewallRules {
public:
    virtual ~FirewallRules() = default;
    // Every rule of that name, as the firewall holds it; an error when the firewall cannot
    // say.
    virtual SystemError FindAll(const std::string& name, std::vector<FirewallRule>& found) = 0;
    // Removes one rule of that name and grouping, leaving any other of the name; none there is
    // no error.
    virtual SystemError Remove(const std::string& name, const std::string& grouping) = 0;
    // Whether local rules apply now; an error when the firewall cannot say.
    virtual SystemError LocalRulesState(LocalRules& state) = 0;
    // Adds the rule, of the one kind the tool makes (the flags are for reading back), beside
    // any other of the same name or not.
    virtual SystemError Add(const FirewallRule& rule) = 0;
};

class Firewall {
public:
    virtual ~Firewall() = default;
    // Opens the rules (the firewall's service must run); on failure `rules` stays empty.
    virtual SystemError Open(std::unique_ptr<FirewallRules>& rules) = 0;
};

}  // namespace prumo
