// /verificar: whether the role a save left on this machine is whole, will connect, and for how
// long. It reads and never writes, repairs or starts anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/ports/platform.h"

namespace prumo {

// The exit codes of /verificar; a usage error is 1, as for every run from a command line.
inline constexpr int kCheckExitWhole = 0;
inline constexpr int kCheckExitBroken = 3;
inline constexpr int kCheckExitAttention = 4;
inline constexpr int kCheckExitNoRole = 5;

// How a check came out: fine; whole, but someone should look (a certificate ending soon, a
// failed start, something that could not be read); or broken.
enum class Verdict { Ok, Attention, Broken };

struct CheckLine {
    Verdict verdict = Verdict::Ok;
    std::string what;    // "arquivo ca.crt"
    std::string detail;  // "CN=Prumo CA vence em ..."

    bool operator==(const CheckLine&) const = default;
};

struct HealthReport {
    bool roleFound = false;
    std::vector<CheckLine> lines;
};

// Checks the roles found in the installation `/openvpn` names, or else the one found on the
// machine, as /remover finds them: for each, its credential files (as a save checks a bundle,
// and their end dates against `days`), what starts it (the Run value, or OpenVPN's automatic
// service), the server's port in the firewall, whether OpenVPN GUI lists its folder, and what
// OpenVPN's log says of its last start; and a save left half done.
// Run as SYSTEM with nobody at the desktop (`context`), a person's own log-on start cannot be
// read, and is told as not seen.
HealthReport CheckHealth(const std::optional<std::string>& openvpn, int days, Platform& platform,
                         const RunContext& context);

// "ok arquivo ca.crt: ...".
std::string CheckLineText(const CheckLine& line);

// The exit code: 3 when a line is broken, else 4 when one asks for attention, else 0; 5 when
// no role of the tool's was found and nothing is broken.
int HealthExitCode(const HealthReport& report);

}  // namespace prumo
