// The unattended mode's command line: the split Windows applies to a whole command line, and
// the switches Prumo.exe accepts after its own name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prumo {

// Splits a whole command line (program name first) as CommandLineToArgvW does. The program
// name ends at the next space or tab, or, when it starts with a quote, at the next quote, and
// knows no escapes. The arguments after it follow the backslash and quote rules: 2n
// backslashes and a quote give n backslashes and open or close quoting; 2n+1 give n and a
// literal quote; other backslashes are literal; inside quotes, two quotes give one literal
// quote and close quoting. The text stops at a NUL, as the system's string would. An empty
// line gives one empty program name (the system puts the executable's path there).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// What an unattended run was asked to do.
struct UnattendedOptions {
    std::size_t role = 0;  // index into kRoleOptions
    std::string servidor;  // empty when not given
    std::string porta = "8899";
    std::optional<std::string> openvpn;      // absent: the installation found on the machine
    std::optional<std::string> credenciais;  // absent: the usual bundle folder
    std::optional<std::string> log;          // absent: no log file
    bool todos = false;                      // log-on start for every account (HKLM Run)
    bool servico = false;                    // run by OpenVPN's automatic service, from boot
    int dias = 30;                           // /verificar: how close an end date asks for attention

    bool operator==(const UnattendedOptions&) const = default;
};

struct CommandLine {
    enum class Mode {
        Window,
        Help,
        Unattended,  // the save
        Remove,      // the way back: what a save placed for the machine's role goes
        Check,       // /verificar: the role's health, read only
        UsageError,
    };
    Mode mode = Mode::Window;
    UnattendedOptions options;  // meaningful for Unattended, Remove (openvpn, todos, log) and Check
                                // (openvpn, log, dias)
    std::string error;          // for UsageError, one line naming the switch or value
};

// Reads the arguments that follow the program name. Switches start with "/", "-" or "--" and
// ignore case; each value is the next argument as it is. No arguments at all is the window.
CommandLine ParseArguments(const std::vector<std::string>& arguments);

}  // namespace prumo
