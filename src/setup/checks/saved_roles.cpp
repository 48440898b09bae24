/*
 * Walks every role option and looks for that role's profile in the installation's config folder,
 * then in the service's automatic-start folder when that folder is a separate full path. Each file
 * found is read and parsed with ReadSavedProfile. Read failures are kept with their error, and
 * files that do not parse as a save are only noted in the log. Found roles keep the order of the
 * role options, with config's copy before the service folder's.
 */
#include "saved_roles.h"

#include "setup/model/config_files.h"
#include "setup/model/paths.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {

SavedRoles FindSavedRoles(const std::string& root, const std::string& autostartFolder, FileSystem& files, Log& log)
{
    const std::string config = root + "\\config";
    // SameFile catches the automatic-start folder being config under another spelling, which would
    // otherwise list the same profile twice, once as run by the service.
    const bool serviceFolder = IsFullPath(autostartFolder) && !SameFile(files, autostartFolder, config);
    SavedRoles roles;
    for (const RoleOption& option : kRoleOptions) {
        const Role role = RoleOfOption(option);
        const std::string name = ProfileFileName(role.server, role.clientId);
        for (const bool inConfig : {true, false}) {
            if (!inConfig && !serviceFolder)
                continue;
            // Both places use the same file name, so a role can be found twice, once in each.
            const std::string path = inConfig ? ConfigFilePath(root, name) : autostartFolder + "\\" + name;
            if (!files.FileExists(path))
                continue;
            std::string bytes;
            if (const SystemError error = files.Read(path, bytes)) {
                roles.unreadable.emplace_back(path, error);
                continue;
            }
            const std::optional<SavedPeer> peer = ReadSavedProfile(bytes, root, role);
            if (!peer) {
                log.Note(FillIn(texts::kNoteNotOurs, {path}));
                continue;
            }
            roles.found.push_back({role, name, path, !inConfig, *peer});
        }
    }
    return roles;
}

}  // namespace prumo
