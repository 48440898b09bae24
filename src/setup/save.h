// The save: validation, credential files and profile, autostart value, the server's port in
// the firewall, launch.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_set.h"
#include "machine.h"
#include "paths.h"
#include "state.h"

namespace prumo {

enum class SaveOutcome {
    Stopped,       // a warning was shown; nothing was touched
    Finished,      // everything is in place and confirmed: the application ends
    Incomplete,    // files and autostart are in place, but a later step (the firewall rule,
                   // OpenVPN GUI, OpenVPN's automatic service) did not complete; the message
                   // saying which was shown
    Busy,          // another save kept the installation's folder too long; nothing was
                   // touched, and the warning saying so was shown
};

inline constexpr unsigned kPauseBeforeAutostart = 500;  // milliseconds

// Longest profile path the system opens, in UTF-16 code units.
inline constexpr std::size_t kMaxProfilePath = kMaxPath;

// Largest bundle item taken: a certificate with its text dump is about 8 kB.
inline constexpr std::size_t kMaxItemBytes = 1024 * 1024;

// Runs the whole save, one at a time per installation. Everything that can be known is
// checked before the first file changes; every file is then written beside its target and
// the set replaced all or none, even across a kill (see FileSet).
// A failure throws SetupError with the text to show: before the files are replaced, every
// file is as it was; after (the Run value), the files stay new. The firewall rule and the
// launch, or OpenVPN's automatic service with runByService, come after the Run value and
// throw nothing: what they could not do is told instead of the confirmation.
SaveOutcome Save(SetupState& state, Platform& platform);

// The warning shown when the running OpenVPN GUI did not take `profile` ("cliente3.ovpn").
std::string ProfileNotTakenText(std::string_view profile);

// The failure, then every file of a set that could not be put back.
std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths);

// The warning telling what was done with a set a killed process left.
std::string InterruptedSetText(const Recovery& recovery);

// Takes the lock every save and removal of the installation's `config` folder takes, then
// puts right a set a killed one left there, saying so. Nothing when another holder kept the
// folder too long: the warning `busyText` ({} the folder) has been shown. A lock that cannot
// be taken at all is thrown as a SetupError.
std::optional<FolderLockHolder> LockAndRepair(const std::string& config, const char* busyText, Platform& platform);

// True when some line of the bytes starts a PEM block ("-----BEGIN ").
bool HoldsPemBlock(std::string_view bytes);

}  // namespace prumo
