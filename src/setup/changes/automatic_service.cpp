/*
 * Chooses, for a save, the folder a role's profile is written to and which of this tool's profiles
 * leave with it, then restarts the service once the set is in place. The folder is either the
 * automatic-start folder the service reads or the installation's config folder. PlaceProfile only
 * inspects and throws SetupError before anything changes. Its ProfilePlacement feeds the set, then
 * HandToService (with the service) or EndServiceTunnel (without). AutostartFolder reads the folder
 * as the service would, and ScopeOf bounds what a journal may touch.
 */
#include "automatic_service.h"

#include "autostart.h"
#include "setup/model/config_files.h"
#include "setup/model/installation.h"
#include "setup/model/paths.h"
#include "setup/model/profile.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
std::string ServiceFailureText(const ServiceFailure& failure)
{
    // The reason, stripped of trailing stops, is appended only when it is non-empty.
    const auto withReason = [&](const char* what) {
        const std::string reason = WithoutTrailingStops(failure.error.text);
        return reason.empty() ? std::string(what) : FillIn(texts::kServiceReason, {what, reason});
    };
    switch (failure.step) {
    case ServiceFailure::Step::Missing: return texts::kServiceMissing;
    case ServiceFailure::Step::Configure: return withReason(texts::kServiceNotConfigured);
    case ServiceFailure::Step::Stop: return withReason(texts::kServiceNotStopped);
    case ServiceFailure::Step::Start: return withReason(texts::kServiceNotStarted);
    case ServiceFailure::Step::NotRunning:
        // kServiceRunWaitMs of 20000 is shown as 20; the division truncates to whole seconds.
        return FillIn(texts::kServiceNotRunning, {std::to_string(kServiceRunWaitMs / 1000)});
    // None, and any value the switch does not list, yields an empty string.
    case ServiceFailure::Step::None: break;
    }
    return {};
}

std::string AutostartFolder(Registry& registry, GuiSession& gui, const std::string& root)
{
    std::string recorded = gui.Expand(InstallerValue(registry, kAutostartFolderValue));
    while (recorded.ends_with('\\'))
        recorded.pop_back();
    return recorded.empty() ? root + kAutostartFolder : recorded;
}

SetScope ScopeOf(const std::string& root, const std::string& autostartFolder, const std::string& executable)
{
    // The config folder is always in scope; an automatic-start folder that is not a full path is
    // left out.
    SetScope scope{{root + "\\config"}, executable};
    if (IsFullPath(autostartFolder))
        scope.folders.push_back(autostartFolder);
    return scope;
}

ProfilePlacement PlaceProfile(const SetupState& state, const std::string& profileName, Registry& registry,
                              GuiSession& gui, FileSystem& files)
{
    const std::string configFolder = state.installRoot + "\\config";
    const std::string autostartFolder = AutostartFolder(registry, gui, state.installRoot);
    // A folder that is not a full path is fatal with the service; without the service it only
    // means no copy is looked for there.
    const bool autostartUsable = IsFullPath(autostartFolder);
    ProfilePlacement placement;
    // Each leaving profile must be replaceable now, so the save stops before any change rather
    // than midway.
    const auto leave = [&](const std::string& path) {
        if (const SystemError error = files.CheckReplaceable(path))
            throw SetupError(FillIn(texts::kCannotDeleteFile, {path, WithoutTrailingStops(error.text)}));
        placement.leaving.push_back(path);
    };

    if (state.runByService) {
        if (!autostartUsable)
            throw SetupError(FillIn(texts::kAutostartFolderNotFull, {autostartFolder}));
        // Comparing as files rather than text catches two spellings of the same folder.
        if (SameFile(files, autostartFolder, configFolder))
            throw SetupError(FillIn(texts::kAutostartFolderIsConfig, {autostartFolder}));
        placement.path = autostartFolder + "\\" + profileName;
        if (const SystemError error = files.CheckFolder(autostartFolder))
            throw SetupError(FillIn(texts::kCannotCreateFile, {placement.path, WithoutTrailingStops(error.text)}));
        // The service starts every profile in its folder: the other roles' profiles of ours go.
        for (const RoleOption& option : kRoleOptions) {
            const Role role = RoleOfOption(option);
            const std::string other = autostartFolder + "\\" + ProfileFileName(role.server, role.clientId);
            std::string bytes;
            // Another role's profile leaves only if it exists, reads with a false result from
            // Read, and IsSavedProfile accepts its bytes for this installation and role. The
            // role's own file name is skipped, since it is about to be written.
            if (!SameIgnoringCase(ProfileFileName(role.server, role.clientId), profileName) &&
                files.FileExists(other) && !files.Read(other, bytes) && IsSavedProfile(bytes, state.installRoot, role))
                leave(other);
        }
    } else {
        placement.path = ConfigFilePath(state.installRoot, profileName);
    }

    // The copy to look for is the profile in the other folder: the config folder under the
    // service, the automatic-start folder otherwise, or none when that folder is not a full path.
    const std::string copy =
        state.runByService ? ConfigFilePath(state.installRoot, profileName)
                           : (autostartUsable ? autostartFolder + "\\" + profileName : std::string());
    // When the copy and the new path are the same file, it is not a separate copy.
    if (!copy.empty() && files.FileExists(copy) && !SameFile(files, copy, placement.path)) {
        leave(copy);
        // Only a copy taken out of the automatic-start folder marks its tunnel for ending after
        // the save.
        placement.tookBackFromService = !state.runByService;
    }
    return placement;
}

bool HandToService(const ProfilePlacement& placement, const std::string& profile, AutomaticService& service,
                   MessageBoxes& messages, Log& log)
{
    // Restart runs only once automatic start is set; the first failure is the one reported.
    ServiceFailure failure = service.SetAutomaticStart();
    if (!failure)
        failure = service.Restart(false, kServiceStopWaitMs, kServiceRunWaitMs);
    if (failure) {
        messages.Show(MessageKind::Warning, FillIn(texts::kServiceFailed, {placement.path, ServiceFailureText(failure)}));
        return false;
    }
    log.Note(FillIn(texts::kNoteServiceRunning, {profile}));
    return true;
}

bool RestartIfRunning(AutomaticService& service, MessageBoxes& messages, Log& log, const char* warning,
                      std::string_view subject, const std::string& note)
{
    // A Missing step returns true without logging the note.
    const ServiceFailure failure = service.Restart(true, kServiceStopWaitMs, kServiceRunWaitMs);
    if (!failure) {
        log.Note(note);
        return true;
    }
    // Without the service installed, nothing ran them.
    if (failure.step == ServiceFailure::Step::Missing)
        return true;
    messages.Show(MessageKind::Warning, FillIn(warning, {subject, ServiceFailureText(failure)}));
    return false;
}

bool EndServiceTunnel(const ProfilePlacement& placement, const std::string& profile, AutomaticService& service,
                      MessageBoxes& messages, Log& log)
{
    // No restart unless the profile was taken back from the automatic-start folder.
    if (!placement.tookBackFromService)
        return true;
    return RestartIfRunning(service, messages, log, texts::kServiceNotRestarted, placement.path,
                            FillIn(texts::kNoteServiceRestarted, {profile}));
}

}  // namespace prumo
