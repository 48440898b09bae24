// The save: validation, credential files and profile, autostart value, launch.
#pragma once

#include "machine.h"
#include "state.h"

namespace prumo {

enum class SaveOutcome {
    Stopped,   // a warning was shown; nothing was touched
    Finished,  // everything is in place and confirmed: the application ends
};

inline constexpr unsigned kPauseBeforeAutostart = 500;  // milliseconds

// Longest profile path the system opens, in UTF-16 code units.
inline constexpr std::size_t kMaxProfilePath = 259;

// Runs the whole save. A failure after validation throws SetupError with the text to show;
// every file is then either as it was or wholly new.
SaveOutcome Save(SetupState& state, Platform& platform);

// Places credential `item` as `fileName` in the configuration folder, noting its path in
// arqtemp. Throws SetupError.
void DeployCredential(SetupState& state, Platform& platform, int item, const std::string& fileName,
                      Protection protection);

}  // namespace prumo
