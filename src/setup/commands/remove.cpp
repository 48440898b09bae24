#include "remove.h"

#include <algorithm>

#include "setup/changes/automatic_service.h"
#include "setup/changes/autostart.h"
#include "setup/changes/file_set.h"
#include "setup/changes/handoff.h"
#include "setup/changes/installation_lock.h"
#include "setup/changes/server_port.h"
#include "setup/checks/saved_roles.h"
#include "setup/model/config_files.h"
#include "setup/model/installation.h"
#include "setup/model/paths.h"
#include "setup/model/profile.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr std::string_view kProfileExtension = ".ovpn";
constexpr std::string_view kCaFile = "ca.crt";

// How deep under config other profiles are looked for; OpenVPN GUI finds them in subfolders too.
constexpr int kProfileSearchDepth = 8;

// What the way back takes from this machine, found before anything changes.
struct Plan {
    std::vector<std::string> profiles;      // ours, by file name ("cliente3.ovpn")
    std::vector<std::string> guiProfiles;   // of those, the ones in config, which OpenVPN GUI runs
    std::vector<std::string> profilePaths;  // ours, in config or in the automatic-start folder
    std::vector<std::string> serviceProfilePaths;  // of those, the ones OpenVPN's automatic service runs
    std::vector<std::string> files;         // in the order they leave: each role's own, ca.crt, the profiles
    std::vector<ValueChange> values;
};

// The profiles (*.ovpn) in a folder and its subfolders, down to `depth` levels.
void CollectProfiles(FileSystem& files, const std::string& folder, int depth, std::vector<std::string>& found)
{
    std::vector<FolderEntry> entries;
    if (files.List(folder, entries))
        return;
    for (const FolderEntry& entry : entries) {
        const std::string path = folder + "\\" + entry.name;
        if (entry.folder) {
            if (depth > 0)
                CollectProfiles(files, path, depth - 1, found);
        } else if (AsciiLower(entry.name).ends_with(kProfileExtension)) {
            found.push_back(path);
        }
    }
}

// Another profile than ours, in config or in the automatic-start folder, that names ca.crt,
// or may (it cannot be read): it keeps the file.
std::optional<std::string> OtherUserOfCa(FileSystem& files, const std::string& config,
                                         const std::string& autostartFolder, const Plan& plan)
{
    std::vector<std::string> profiles;
    CollectProfiles(files, config, kProfileSearchDepth, profiles);
    CollectProfiles(files, autostartFolder, kProfileSearchDepth, profiles);
    for (const std::string& path : profiles) {
        bool ours = false;
        for (const std::string& profile : plan.profilePaths)
            ours = ours || SamePathText(path, profile);
        if (ours)
            continue;
        std::string bytes;
        if (files.Read(path, bytes) || AsciiLower(bytes).find(kCaFile) != std::string::npos)
            return path;
    }
    return std::nullopt;
}

Plan PlanRemoval(const RemovalTarget& target, Platform& platform)
{
    const std::string config = target.root + "\\config";
    // A save with /servico put the profile where OpenVPN's automatic service starts it from.
    // One that is not a full path is none the service reads: nothing of ours can be there.
    std::string autostartFolder = AutostartFolder(platform.registry, platform.gui, target.root);
    if (!IsFullPath(autostartFolder))
        autostartFolder = config;
    const SavedRoles saved = FindSavedRoles(target.root, autostartFolder, platform.files, platform.log);
    if (!saved.unreadable.empty()) {
        const auto& [path, error] = saved.unreadable.front();
        throw SetupError(FillIn(texts::kCannotReadFile, {path, WithoutTrailingStops(error.text)}));
    }
    Plan plan;
    std::vector<std::string> roleFiles;
    for (const SavedRole& found : saved.found) {
        plan.profilePaths.push_back(found.path);
        if (found.byService)
            plan.serviceProfilePaths.push_back(found.path);
        else
            plan.guiProfiles.push_back(found.profile);
        if (std::find(plan.profiles.begin(), plan.profiles.end(), found.profile) != plan.profiles.end())
            continue;
        plan.profiles.push_back(found.profile);
        const Role& role = found.role;
        for (const CredentialFile& file : RoleCredentials(role.server, role.clientId, role.credentialIndex))
            roleFiles.push_back(ConfigFilePath(target.root, file.fileName));
    }
    if (plan.profiles.empty())
        return plan;

    plan.files = roleFiles;
    const std::string ca = ConfigFilePath(target.root, kCaFile);
    if (const std::optional<std::string> user = OtherUserOfCa(platform.files, config, autostartFolder, plan))
        platform.log.Note(FillIn(texts::kNoteCaKept, {ca, *user}));
    else
        plan.files.push_back(ca);
    for (const std::string& profile : plan.profilePaths)
        plan.files.push_back(profile);

    // Where a save may have written its Run value: the account's own hive, the machine's, and
    // the desktop's account's when the tool runs as another account (see Save).
    std::vector<Hive> hives{Hive::CurrentUser, Hive::LocalMachine, Hive::LocalMachine32};
    if (const std::optional<Account> desktop = platform.gui.OtherDesktopAccount())
        hives.push_back(Hive::OfAccount(desktop->sid));
    const ProgramMatch isGui = SameProgramFile(platform.files, target.executable);
    for (const Hive& hive : hives) {
        for (ValueChange& change : UnhookRunValues(hive, platform.registry.ReadStrings(hive, kRunKey),
                                                      target.executable, isGui, plan.profiles))
            plan.values.push_back(std::move(change));
    }
    return plan;
}

std::string RegistryFailureText(const RegistryFailure& failure, const ValueChange& change)
{
    return RunValueFailureText(failure, change.hive, change.name, !change.after);
}

[[noreturn]] void ThrowCannotDelete(const std::string& path, const SystemError& error)
{
    throw SetupError(FillIn(texts::kCannotDeleteFile, {path, WithoutTrailingStops(error.text)}));
}

// Everything that would stop the change, looked at before anything changes.
void Check(const Plan& plan, FileSystem& files, Registry& registry)
{
    for (const std::string& path : plan.files) {
        if (const SystemError error = files.CheckReplaceable(path))
            ThrowCannotDelete(path, error);
    }
    for (const ValueChange& change : plan.values) {
        if (const RegistryFailure failure = registry.CheckWritable(change.hive, kRunKey))
            throw SetupError(RegistryFailureText(failure, change));
    }
}

// A running OpenVPN GUI of this session ends the tunnels of its profiles (those in config)
// before their files go. True when there was none, or it confirmed each.
bool Disconnect(const std::string& executable, const Plan& plan, Platform& platform)
{
    if (plan.guiProfiles.empty() || !platform.gui.InstanceRunning())
        return true;
    // An older one knows no commands, and answers an unknown one with a modal box.
    const std::optional<FileVersion> version = platform.gui.VersionOf(executable);
    if (version && *version < kFirstWithRescan)
        return false;
    bool all = true;
    for (const std::string& profile : plan.guiProfiles) {
        const std::string name = ProfileBaseName(profile);
        if (RunGuiCommand(executable, " --command disconnect " + name, platform.launcher, platform.pause))
            platform.log.Note(FillIn(texts::kNoteDisconnected, {name}));
        else
            all = false;
    }
    return all;
}

// The files and the Run values go as one set; when they cannot, everything stays as it was.
void RemoveAll(const std::string& config, const Plan& plan, Platform& platform)
{
    FileSet set(platform.files, platform.registry, config, platform.processTag);
    for (const std::string& path : plan.files)
        set.Remove(path);
    for (const ValueChange& change : plan.values)
        set.Change(change);
    if (const SystemError error = set.Begin())
        throw SetupError(FillIn(texts::kCannotCreateFile, {set.journalPath(), WithoutTrailingStops(error.text)}));
    if (const std::optional<FileSet::Failure> failure = set.Apply()) {
        const std::string text =
            failure->value
                ? ValueFailureText(*failure)
                : FillIn(texts::kCannotDeleteFile, {failure->target, WithoutTrailingStops(failure->error.text)});
        throw SetupError(failure->notPutBack.empty() ? text : NotPutBackText(text, failure->notPutBack));
    }
    NoteApplied(set, texts::kNoteRunValueRestored, platform.log);
}

}  // namespace

std::vector<ValueChange> UnhookRunValues(const Hive& hive, const std::vector<std::pair<std::string, std::string>>& values,
                                         std::string_view executable, const ProgramMatch& isGui,
                                         const std::vector<std::string>& profiles)
{
    std::vector<ValueChange> changes;
    for (const auto& [name, command] : values) {
        bool connects = false;
        for (const std::string& profile : profiles)
            connects = connects || ConnectsProfile(command, isGui, profile);
        if (!connects || !IsRunValueOfOurs(name))
            continue;
        if (SameIgnoringCase(name, kRunValue))
            changes.push_back({hive, name, command, std::nullopt});
        else
            changes.push_back({hive, name, command, "\"" + std::string(executable) + "\""});
    }
    return changes;
}

std::optional<RemovalTarget> FindRemovalTarget(const std::optional<std::string>& openvpn, FileSystem& files,
                                               Registry& registry, Log& log)
{
    if (openvpn) {
        // The executable as a save writes it in the log-on command: its full path.
        std::string executable = *openvpn;
        if (std::string full; !files.FullFolderPath(executable, full)) {
            executable = full;
            if (std::string longForm; !files.LongPath(full, longForm))
                executable = longForm;
        }
        RemovalTarget target{executable, RootOfExecutable(executable, files)};
        const std::string config = target.root + "\\config";
        if (const SystemError error = files.CheckFolder(config)) {
            log.Note(FillIn(texts::kNoteNoConfigFolder, {config}));
            return std::nullopt;
        }
        return target;
    }
    for (const std::string& root : InstallationCandidates(registry)) {
        if (!files.CheckFolder(root + "\\config"))
            return RemovalTarget{ExecutableOf(root), root};
    }
    log.Note(texts::kNoteNoInstallation);
    return std::nullopt;
}

namespace {

// The removal with the installation locked.
RemovalOutcome RemoveLocked(const RemovalTarget& target, const std::string& config, Platform& platform)
{
    const Plan plan = PlanRemoval(target, platform);
    if (plan.profiles.empty()) {
        platform.log.Note(FillIn(texts::kNoteNothingToRemove, {config}));
        return RemovalOutcome::NothingFound;
    }
    Check(plan, platform.files, platform.registry);
    const bool disconnected = Disconnect(target.executable, plan, platform);
    RemoveAll(config, plan, platform);

    // A machine that no longer serves keeps no rule letting clients in.
    std::optional<std::string> firewallWarning;
    if (std::find(plan.profiles.begin(), plan.profiles.end(), ProfileFileName(true, {})) != plan.profiles.end())
        firewallWarning = UpdateServerPortRule(false, {}, platform.firewall, platform.log);
    // OpenVPN's automatic service keeps the tunnel of a profile it started until it restarts.
    const bool serviceRestarted =
        plan.serviceProfilePaths.empty() ||
        RestartIfRunning(platform.service, platform.messages, platform.log, texts::kServiceNotRestartedAfterRemoval,
                         Listed(plan.serviceProfilePaths), texts::kNoteServiceRestartedWithout);

    RemovalOutcome outcome = RemovalOutcome::Removed;
    if (!disconnected) {
        std::vector<std::string> names;
        for (const std::string& profile : plan.guiProfiles)
            names.push_back(ProfileBaseName(profile));
        platform.messages.Show(MessageKind::Warning, FillIn(texts::kDisconnectNotConfirmed, {Listed(names)}));
        outcome = RemovalOutcome::Incomplete;
    }
    if (firewallWarning) {
        platform.messages.Show(MessageKind::Warning, *firewallWarning);
        outcome = RemovalOutcome::Incomplete;
    }
    if (!serviceRestarted)
        outcome = RemovalOutcome::Incomplete;
    if (outcome == RemovalOutcome::Removed)
        platform.messages.Show(MessageKind::Confirmation, texts::kRemoved);
    return outcome;
}

}  // namespace

RemovalOutcome RemoveRole(const RemovalTarget& target, Platform& platform)
{
    const std::string config = target.root + "\\config";
    const SetScope scope = ScopeOf(target.root, AutostartFolder(platform.registry, platform.gui, target.root),
                                   target.executable);
    return UnderInstallationLock(config, scope, texts::kRemoveBusy, RemovalOutcome::Busy, platform,
                                 [&](Platform& locked) { return RemoveLocked(target, config, locked); });
}

}  // namespace prumo
