// The save: validation, credential files and profile, autostart value, the server's port in
// the firewall, launch.
#pragma once

#include <cstddef>

#include "setup/model/paths.h"
#include "setup/model/state.h"
#include "setup/ports/platform.h"

namespace prumo {

enum class SaveOutcome {
    Stopped,       // a warning was shown; nothing was touched
    Finished,      // everything is in place and confirmed: the application ends
    Incomplete,    // files and autostart are in place, but a later step (the firewall rule,
                   // OpenVPN GUI, OpenVPN's automatic service) did not complete; the message
                   // saying which was shown
    Busy,          // another save kept the installation's folder too long; nothing was
                   // touched, and the warning saying so was shown
    Refused,       // an item of the bundle would bring no tunnel up, or a folder the save uses may
                   // be changed by others than administrators; nothing was touched, and the
                   // warning saying which and why was shown
};

inline constexpr unsigned kPauseBeforeAutostart = 500;  // milliseconds

// Longest profile path the system opens, in UTF-16 code units.
inline constexpr std::size_t kMaxProfilePath = kMaxPath;

// Runs the whole save, one at a time per installation. Everything that can be known is
// checked before the first file changes; every file is then written beside its target and
// the set replaced all or none, even across a kill (see FileSet). The credential items are
// checked as OpenVPN will use them (CheckCredentials) with the other checks; a certificate
// placed that ends within kEndWarningDays is told after the save's last box.
// A failure throws SetupError with the text to show: before the files are replaced, every
// file is as it was; after (the Run value), the files stay new. The firewall rule and the
// launch, or OpenVPN's automatic service with runByService, come after the Run value and
// throw nothing: what they could not do is told instead of the confirmation.
SaveOutcome Save(SetupState& state, Platform& platform);

}  // namespace prumo
