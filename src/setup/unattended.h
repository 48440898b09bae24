// The save run from a command line, for deployment tools: no window, no box, an exit code.
#pragma once

#include "command_line.h"
#include "machine.h"
#include "save.h"

namespace prumo {

// What the exit code tells a deployment tool.
enum UnattendedExit : int {
    kExitDone = 0,
    kExitUsage = 1,         // the command line is wrong
    kExitInvalid = 2,       // a field broke a rule: nothing was touched
    kExitFailed = 3,        // the save failed: every file as it was, or the set new without its start
    kExitNotConnected = 4,  // files and log-on start written, but OpenVPN GUI did not start or take the profile
};

int ExitCodeOf(SaveOutcome outcome);

// Where the process runs.
struct RunContext {
    bool localSystem = false;     // the LocalSystem account, whose Run key no person logs on with
    bool serviceSession = false;  // session 0: no desktop, nobody to see OpenVPN GUI
};

// Fills the state as the window would (the detected installation unless /openvpn names one,
// the role, address and port) and runs the same save. Every message a box would show goes
// to `platform.messages`, each step to `platform.log`, ending with the result.
int RunUnattended(const UnattendedOptions& options, Platform& platform, const RunContext& context);

}  // namespace prumo
