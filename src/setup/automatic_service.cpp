#include "automatic_service.h"

#include "autostart.h"
#include "config_files.h"
#include "errors.h"
#include "fill_in.h"
#include "installation.h"
#include "roles.h"
#include "texts.h"

namespace prumo {
namespace {

constexpr Hive kBothHives[] = {Hive::CurrentUser, Hive::LocalMachine};

bool SamePath(const std::string& a, const std::string& b) { return AsciiLower(a) == AsciiLower(b); }

[[noreturn]] void ThrowRunKeyFailure(const RegistryFailure& failure)
{
    const std::string reason = WithoutTrailingStops(failure.error.text);
    if (failure.step == RegistryFailure::Step::CreateKey)
        throw SetupError(FillIn(texts::kFailedToCreateKey, {kRunKey, reason}));
    throw SetupError(FillIn(texts::kFailedToDeleteValue, {kRunValue, reason}));
}


}  // namespace

std::string ServiceFailureText(const ServiceFailure& failure)
{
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
        return FillIn(texts::kServiceNotRunning, {std::to_string(kServiceRunWaitMs / 1000)});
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
        if (AsciiLower(name) == kAutostartFolderValue && !recorded.empty())
            return std::string(recorded);
    }
    return root + kAutostartFolder;
}

ProfilePlacement PlaceProfile(const SetupState& state, const std::string& profileName, Platform& platform)
{
    const std::string config = ConfigFilePath(state.installRoot, profileName);
    const std::string autostartFolder = AutostartFolder(platform.registry, state.installRoot);
    const std::string autostart = autostartFolder + "\\" + profileName;

    ProfilePlacement placement;
    placement.path = state.runByService ? autostart : config;
    if (state.runByService) {
        if (const SystemError error = platform.files.CheckFolder(autostartFolder))
            throw SetupError(FillIn(texts::kCannotCreateFile, {placement.path, WithoutTrailingStops(error.text)}));
    }
    const std::string& other = state.runByService ? config : autostart;
    if (!SamePath(other, placement.path) && platform.files.FileExists(other)) {
        if (const SystemError error = platform.files.CheckReplaceable(other))
            throw SetupError(FillIn(texts::kCannotDeleteFile, {other, WithoutTrailingStops(error.text)}));
        placement.earlierCopy = other;
    }
    if (!state.runByService)
        return placement;

    for (const Hive& hive : kBothHives) {
        for (const auto& [name, command] : platform.registry.ReadStrings(hive, kRunKey)) {
            if (AsciiLower(name) != AsciiLower(kRunValue) ||
                !ConnectsProfile(command, state.executablePath, profileName))
                continue;
            if (const RegistryFailure failure = platform.registry.CheckWritable(hive, kRunKey))
                ThrowRunKeyFailure(failure);
            placement.staleRunValues.push_back(hive);
        }
    }
    return placement;
}

void RemoveStaleRunValues(const ProfilePlacement& placement, Platform& platform)
{
    for (const Hive& hive : placement.staleRunValues) {
        if (const RegistryFailure failure = platform.registry.DeleteValue(hive, kRunKey, kRunValue))
            ThrowRunKeyFailure(failure);
        platform.log.Note(FillIn(texts::kNoteRunValueRemoved, {HiveName(hive), kRunKey, kRunValue}));
    }
}

bool HandToService(const ProfilePlacement& placement, const std::string& profile, Platform& platform)
{
    ServiceFailure failure = platform.service.SetAutomaticStart();
    if (!failure)
        failure = platform.service.Restart(false, kServiceStopWaitMs, kServiceRunWaitMs);
    if (failure) {
        platform.messages.Show(MessageKind::Warning, FillIn(texts::kServiceFailed, {placement.path, ServiceFailureText(failure)}));
        return false;
    }
    platform.log.Note(FillIn(texts::kNoteServiceRunning, {profile}));
    return true;
}

bool EndServiceTunnel(const ProfilePlacement& placement, const std::string& profile, Platform& platform)
{
    if (placement.earlierCopy.empty())
        return true;
    const ServiceFailure failure = platform.service.Restart(true, kServiceStopWaitMs, kServiceRunWaitMs);
    // Without the service installed, nothing runs the old copy.
    if (failure && failure.step != ServiceFailure::Step::Missing) {
        platform.messages.Show(MessageKind::Warning,
                               FillIn(texts::kServiceNotRestarted, {placement.path, ServiceFailureText(failure)}));
        return false;
    }
    if (!failure)
        platform.log.Note(FillIn(texts::kNoteServiceRestarted, {profile}));
    return true;
}

}  // namespace prumo
