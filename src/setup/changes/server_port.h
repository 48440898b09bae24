// The server's port in Windows Firewall: one inbound rule of a fixed name lets the clients
// in. The firewall blocks inbound connections by default and the OpenVPN installer opens
// nothing, so without it no client reaches the server. A client machine keeps no such rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/ports/firewall.h"
#include "setup/ports/log.h"

namespace prumo {

// Rules of the name removed, at most, before giving up: a firewall whose Remove leaves them
// in place would otherwise be asked for ever.
inline constexpr int kMaxRulesRemoved = 64;

// The rule that lets TCP in on the server's port (the port field, as validated).
FirewallRule ServerPortRule(std::string_view port);

// Makes the firewall hold exactly one rule of the fixed name and the tool's grouping: on the
// server, the one that lets `port` in (every one of ours removed first, as Add keeps
// duplicates), and told unless the firewall applies local rules; on a client, none. A rule of
// the name in another grouping is someone else's, and stays.
// Logs the rule added, replaced or removed. Returns the warning to show in place of the
// confirmation when that could not be done, or could not be confirmed.
std::optional<std::string> UpdateServerPortRule(bool server, std::string_view port, Firewall& firewall, Log& log);

// Whether the clients get in on the server's port now, as the firewall tells, read without
// changing anything.
struct ServerPortState {
    enum class Outcome {
        Open,        // a rule of ours lets the port in, and local rules apply
        Closed,      // no rule of ours lets it in
        Overridden,  // ours does, but the firewall ignores it (`why`)
        Unknown,     // the firewall would not say (`why`)
    };
    Outcome outcome = Outcome::Unknown;
    std::string why;
};
ServerPortState ReadServerPort(std::string_view port, Firewall& firewall);

// The texts of the step, filled in. `why` says what went wrong, from texts' kFirewall... .
std::string ServerPortWarning(std::string_view port, bool unconfirmed, std::string_view why);
std::string ServerRuleWarning(bool unconfirmed, std::string_view why);
std::string FirewallAddCommand(std::string_view port);
std::string FirewallRuleNote(bool replaced, std::string_view port);
std::string FirewallRuleRemovedNote();

}  // namespace prumo
