// The roles a save left in an installation: its profiles whose text is exactly what a save
// writes, in config or in the automatic-start folder of OpenVPN's service.
#pragma once

#include <string>
#include <vector>


#include "setup/model/profile.h"
#include "setup/model/roles.h"
#include "setup/ports/file_system.h"
#include "setup/ports/log.h"
#include "setup/ports/registry.h"

namespace prumo {

struct SavedRole {
    Role role;
    std::string profile;  // its file name ("cliente3.ovpn")
    std::string path;     // where it is
    bool byService = false;  // in the automatic-start folder: OpenVPN's service runs it
    SavedPeer peer;
};

struct SavedRoles {
    std::vector<SavedRole> found;  // in the order of the role options, config's copy first
    // Profiles of a role's name that could not be read, with the reason.
    std::vector<std::pair<std::string, SystemError>> unreadable;
};

// Looks in the installation at `root` for each role's profile in config and in the
// automatic-start folder (`autostartFolder`; one that is not a full path, or that is config
// itself, is not looked in). A profile of a role's name whose text is not a save's is noted
// as not ours.
SavedRoles FindSavedRoles(const std::string& root, const std::string& autostartFolder, FileSystem& files, Log& log);

}  // namespace prumo
