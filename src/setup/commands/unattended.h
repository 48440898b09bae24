// The save run from a command line, for deployment tools: no window, no box, an exit code.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "command_line.h"
#include "save.h"
#include "setup/model/state.h"
#include "setup/ports/platform.h"

namespace prumo {

// What the exit code tells a deployment tool; texts::kExitMeanings words each, as the usage
// and the log's last line show them.
// kExitIncomplete: the files and the log-on start are written (with /servico, the files), but
// a later step (the firewall rule, OpenVPN GUI, OpenVPN's automatic service) did not complete;
// the log says which.
enum UnattendedExit : int { kExitDone, kExitUsage, kExitInvalid, kExitFailed, kExitIncomplete };

// The usage (/?): the switches, the exit codes and their meanings, then the version line.
std::string UsageText();

// "Prumo 1.0.0 (commit ...)"; without the commit when it is empty (a build that did not know it).
std::string VersionLine(std::string_view version, std::string_view commit);

// The log's last line: the exit code and, for one of ours, its meaning (a save's, or those
// given, as /remover's).
std::string ResultNote(int exitCode);
std::string ResultNote(int exitCode, std::span<const char* const> meanings);

// Runs `body` for its exit code; whatever it throws is told (an error message) and ends as a
// failure, never as an exit without a word.
int ToldFailures(MessageBoxes& messages, const std::function<int()>& body);

int ExitCodeOf(SaveOutcome outcome);

// The state an unattended run saves, filled as the window would.
SetupState UnattendedState(const UnattendedOptions& options, FileSystem& files, Registry& registry,
                           const RunContext& context);

// The config folder the run would write to; empty when the save would not get that far.
std::string UnattendedConfigFolder(const UnattendedOptions& options, FileSystem& files, Registry& registry,
                                   const RunContext& context);

// Fills the state as the window would (the detected installation unless /openvpn names one,
// the role, address and port) and runs the same save. Every message a box would show goes
// to `platform.messages`, each step to `platform.log`, ending with the result.
int RunUnattended(const UnattendedOptions& options, Platform& platform, const RunContext& context);

// The unattended /remover: finds the installation, removes its role, and ends with the exit
// code (as the save's: 0, 2, 3 or 4), which the log's last line tells too.
int RunUnattendedRemoval(const UnattendedOptions& options, Platform& platform);

// The unattended /verificar: one line a check to `platform.log`, and the exit code of the
// health check (0, 3, 4 or 5; 1 for an /openvpn that names no installation). Changes nothing.
int RunUnattendedCheck(const UnattendedOptions& options, Platform& platform, const RunContext& context);

}  // namespace prumo
