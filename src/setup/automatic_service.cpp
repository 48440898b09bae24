/*
 * Decides where a role's profile is written, whether OpenVPN's automatic service or OpenVPN GUI
 * runs it, and passes the role to the service afterwards. PlaceProfile runs first and only
 * inspects. It picks the path, notes an earlier copy in the other folder and finds the Run values
 * that also connect the profile, throwing SetupError for anything that would block the save.
 * RemoveStaleRunValues then deletes those values. HandToService or EndServiceTunnel restarts the
 * service once the files are in place, and ServiceFailureText words their failures.
 */
#include "automatic_service.h"

#include "autostart.h"
#include "config_files.h"
#include "errors.h"
#include "installation.h"
#include "strings.h"
#include "texts.h"

namespace prumo {
namespace {

// PlaceProfile looks for a stale Run value under the account's hive and the machine's hive alike.
constexpr Hive kBothHives[] = {Hive::CurrentUser, Hive::LocalMachine};

// Both callers check or delete a Run value, so the text is always the delete form (deleting is
// true).
[[noreturn]] void ThrowRunKeyFailure(const RegistryFailure& failure, const Hive& hive)
{
    throw SetupError(RunValueFailureText(failure, hive, kRunValue, true));
}

}  // namespace

std::string ServiceFailureText(const ServiceFailure& failure)
{
    // The system's reason, stripped of trailing stops, is appended only when there is one; an
    // empty reason leaves the bare text.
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
        // The wait is shown in whole seconds, truncated: a wait of 20000 ms reads 20.
        return FillIn(texts::kServiceNotRunning, {std::to_string(kServiceRunWaitMs / 1000)});
    // None, and any value the switch does not list, yields an empty string.
    case ServiceFailure::Step::None: break;
    }
    return {};
}

std::string AutostartFolder(Registry& registry, const std::string& root)
{
    for (const auto& [name, folder] : registry.ReadStrings(Hive::LocalMachine, kInstallerKey)) {
        std::string_view recorded = folder;
        while (recorded.ends_with('\\'))
            recorded.remove_suffix(1);
        if (SameIgnoringCase(name, kAutostartFolderValue) && !recorded.empty())
            return std::string(recorded);
    }
    return root + kAutostartFolder;
}

ProfilePlacement PlaceProfile(const SetupState& state, const std::string& profileName, Registry& registry,
                              FileSystem& files)
{
    const std::string config = ConfigFilePath(state.installRoot, profileName);
    const std::string autostartFolder = AutostartFolder(registry, state.installRoot);
    const std::string autostart = autostartFolder + "\\" + profileName;

    ProfilePlacement placement;
    // The profile goes to the automatic-start folder under the service and to the config folder
    // otherwise; the other of the two is then checked for an earlier copy.
    placement.path = state.runByService ? autostart : config;
    if (state.runByService) {
        // Checked before anything is written, so a folder that cannot be made stops the save, and
        // the message names the profile's path.
        if (const SystemError error = files.CheckFolder(autostartFolder))
            throw SetupError(FillIn(texts::kCannotCreateFile, {placement.path, WithoutTrailingStops(error.text)}));
    }
    const std::string& other = state.runByService ? config : autostart;
    // When both paths name the same text in any case, there is no earlier copy; otherwise an
    // existing copy must be replaceable now.
    if (!SameIgnoringCase(other, placement.path) && files.FileExists(other)) {
        if (const SystemError error = files.CheckReplaceable(other))
            throw SetupError(FillIn(texts::kCannotDeleteFile, {other, WithoutTrailingStops(error.text)}));
        placement.earlierCopy = other;
    }
    // Without the service, no Run value is recorded as stale.
    if (!state.runByService)
        return placement;

    for (const Hive& hive : kBothHives) {
        for (const auto& [name, command] : registry.ReadStrings(hive, kRunKey)) {
            // Only values named like kRunValue whose command connects this profile with this
            // executable count. Writability is checked now, so a key that cannot be written stops
            // the save before anything changes.
            if (!SameIgnoringCase(name, kRunValue) || !ConnectsProfile(command, state.executablePath, profileName))
                continue;
            if (const RegistryFailure failure = registry.CheckWritable(hive, kRunKey))
                ThrowRunKeyFailure(failure, hive);
            placement.staleRunValues.push_back(hive);
        }
    }
    return placement;
}

void RemoveStaleRunValues(const ProfilePlacement& placement, Registry& registry, Log& log)
{
    // Deletes in recorded order and throws at the first failure; values already deleted stay
    // deleted.
    for (const Hive& hive : placement.staleRunValues) {
        if (const RegistryFailure failure = registry.DeleteValue(hive, kRunKey, kRunValue))
            ThrowRunKeyFailure(failure, hive);
        log.Note(FillIn(texts::kNoteRunValueRemoved, {HiveName(hive), kRunKey, kRunValue}));
    }
}

bool HandToService(const ProfilePlacement& placement, const std::string& profile, AutomaticService& service,
                   MessageBoxes& messages, Log& log)
{
    // Restart runs only once automatic start is set, so the first failure is the one reported.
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
    // A Missing step still returns true below, but without logging the note.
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
    // With no earlier copy recorded, no restart is attempted and the result is success.
    if (placement.earlierCopy.empty())
        return true;
    return RestartIfRunning(service, messages, log, texts::kServiceNotRestarted, placement.path,
                            FillIn(texts::kNoteServiceRestarted, {profile}));
}

}  // namespace prumo
