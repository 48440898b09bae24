// The way back from a save (/remover): what a save placed on this machine for its role goes,
// the files all or none with the saves' journal, under the saves' lock. Only what the save
// itself would have written counts as ours; everything else stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/changes/autostart.h"
#include "setup/changes/file_set.h"
#include "setup/model/roles.h"
#include "setup/ports/platform.h"

namespace prumo {

enum class RemovalOutcome {
    NothingFound,  // nothing of ours was there; nothing changed
    Removed,       // everything of ours is gone
    Incomplete,    // the files and Run values are gone, but a later step did not complete;
                   // the warning saying which was shown
    Busy,          // another save kept the folder too long; nothing changed, the warning shown
};

// The changes that leave no Run value of the hive connecting one of `profiles`
// ("cliente3.ovpn") with the OpenVPN GUI at `executable`, known by `isGui` (the file a command
// names, whatever its spelling): our own value goes; the installer's "OpenVPN-GUI", to which the
// save gave our command, gets back the plain command, the executable in quotes. Values of
// other names, and values that start anything else, are left alone.
std::vector<ValueChange> UnhookRunValues(const Hive& hive, const std::vector<std::pair<std::string, std::string>>& values,
                                         std::string_view executable, const ProgramMatch& isGui,
                                         const std::vector<std::string>& profiles);

// The installation whose role goes: the one `/openvpn` names, or else the first the
// installer's record or the default place gives whose config folder exists. Nothing when
// there is none. Throws SetupError for a path that gives no installation root.
struct RemovalTarget {
    std::string executable;
    std::string root;
};
std::optional<RemovalTarget> FindRemovalTarget(const std::optional<std::string>& openvpn, FileSystem& files,
                                               Registry& registry, Log& log);

// Removes the role found in the target's config folder. A running OpenVPN GUI is asked first
// to disconnect its profile; then the files and the Run values change as one set: a failure
// puts back what changed and throws SetupError, with everything as it was.
RemovalOutcome RemoveRole(const RemovalTarget& target, Platform& platform);

}  // namespace prumo
