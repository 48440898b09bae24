#include "save.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "setup/changes/automatic_service.h"
#include "setup/changes/autostart.h"
#include "setup/changes/file_set.h"
#include "setup/changes/handoff.h"
#include "setup/changes/installation_lock.h"
#include "setup/changes/server_port.h"
#include "setup/checks/credentials.h"
#include "setup/checks/folder_trust.h"
#include "setup/checks/gui_folders.h"
#include "setup/model/config_files.h"
#include "setup/model/profile.h"
#include "setup/model/profile_errors.h"
#include "setup/model/validation.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

[[noreturn]] void ThrowCannotCreate(const std::string& path, const SystemError& error)
{
    throw SetupError(FillIn(texts::kCannotCreateFile, {path, WithoutTrailingStops(error.text)}));
}

[[noreturn]] void ThrowProfileError(ErrorCode code, const std::string& path)
{
    throw SetupError(ProfileErrorText(code, path));
}

[[noreturn]] void ThrowRegistryFailure(const RegistryFailure& failure, const Hive& hive, const std::string& name)
{
    throw SetupError(RunValueFailureText(failure, hive, name, false));
}

// One credential file of the save: which bundle item, where it goes, and its bytes.
struct Credential {
    CredentialFile file;
    std::string path;
    Protection protection;
    std::string bytes;
};

// Whose log-on starts OpenVPN GUI with the profile: the hive the Run value goes to, and who
// reads the private keys.
struct Owner {
    Hive hive;
    Protection key;
};

// A bundle whose items would bring no tunnel up: the refusal's text.
class CredentialsRefused : public SetupError {
public:
    using SetupError::SetupError;
};

// Everything the save writes, read and checked before anything changes.
struct Plan {
    bool server = false;
    std::vector<Credential> credentials;  // the CA first, then the role's own items
    ProfilePlacement placement;  // the profile's folder, and an earlier copy to remove
    Owner owner;
    std::vector<CertificateEnd> ends;  // of the certificates placed
    std::vector<ValueChange> values;   // the Run values the set changes
};

// Whose the setup is: OpenVPN's automatic service (which reads the key as its own account
// beside the one saving), every account's log-on, or the one of the person at the desktop. That person is the
// account the tool runs as, unless an administrator elevated it with another account's
// password: then the desktop's account, in its own hive, for the administrator's would start
// nothing at the person's log-on. A service's session has no desktop.
Owner OwnerOfSetup(const SetupState& state, GuiSession& gui, Log& log)
{
    if (state.runByService)
        return {state.autostartHive, Protection::PrivateKeyForService};
    if (state.autostartHive == Hive::LocalMachine)
        return {Hive::LocalMachine, Protection::PrivateKeyForEveryUser};
    if (state.autostartHive == Hive::CurrentUser && state.startGui) {
        if (const std::optional<Account> desktop = gui.OtherDesktopAccount()) {
            Owner owner{Hive::OfAccount(desktop->sid), Protection::PrivateKeyReadBy(desktop->sid)};
            const std::string who = desktop->name.empty() ? desktop->sid : desktop->name + ", " + desktop->sid;
            log.Note(FillIn(texts::kNoteDesktopAccount, {who, HiveName(owner.hive)}));
            return owner;
        }
    }
    return {state.autostartHive, Protection::PrivateKey};
}

Credential CheckedCredential(CredentialBundle& bundle, FileSystem& files, const std::string& root,
                             const CredentialFile& file, Protection protection)
{
    Credential credential{file, ConfigFilePath(root, file.fileName), protection, ReadItem(bundle, file.item)};
    if (const SystemError error = files.CheckReplaceable(credential.path))
        ThrowCannotCreate(credential.path, error);
    return credential;
}

// The Run values a save changes, with their data now. Without the service: our value in the
// owner's hive gets the log-on command, and so does the installer's value there, or ours or the
// installer's in the machine's hive (in either view), when it starts this OpenVPN GUI plainly or
// with a profile of ours: at log-on two instances race, and whichever wins must connect the
// profile. With the service: our values that would start the profile at log-on too go.
std::vector<ValueChange> PlanRunValues(const SetupState& state, const Plan& plan, Platform& platform)
{
    const ProgramMatch isGui = SameProgramFile(platform.files, state.executablePath);
    const std::string profile = ProfileFileName(plan.server, state.clientId);
    std::vector<ValueChange> changes;
    if (state.runByService) {
        for (const Hive& hive : {Hive::CurrentUser, Hive::LocalMachine}) {
            for (const auto& [name, data] : platform.registry.ReadStrings(hive, kRunKey)) {
                if (SameIgnoringCase(name, kRunValue) && ConnectsProfile(data, isGui, profile))
                    changes.push_back({hive, name, data, std::nullopt});
            }
        }
        return changes;
    }

    const std::string command = AutostartCommand(state.executablePath, plan.server, state.clientId);
    const Hive& owner = plan.owner.hive;
    const auto values = platform.registry.ReadStrings(owner, kRunKey);
    std::optional<std::string> ours;
    std::string ourName = kRunValue;
    for (const auto& [name, data] : values) {
        if (SameIgnoringCase(name, kRunValue)) {
            ours = data;
            ourName = name;
        }
    }
    if (ours != command)
        changes.push_back({owner, ourName, ours, command});
    for (const std::string& name : CompetingRunValues(values, kRunValue, isGui)) {
        for (const auto& [valueName, data] : values) {
            if (valueName == name && data != command)
                changes.push_back({owner, name, data, command});
        }
    }
    for (const Hive& machine : {Hive::LocalMachine, Hive::LocalMachine32}) {
        if (machine == owner)
            continue;
        for (const auto& [name, data] : platform.registry.ReadStrings(machine, kRunKey)) {
            if (IsRunValueOfOurs(name) && data != command && StartsOpenVpnGui(data, isGui))
                changes.push_back({machine, name, data, command});
        }
    }
    return changes;
}

// The checks, in the order the files are written, so that the first failure is the one
// the write itself would have met.
Plan Prepare(const SetupState& state, bool server, Platform& platform)
{
    const std::string& root = state.installRoot;
    Plan plan;
    plan.server = server;

    const CredentialFile authority = AuthorityCredential();
    const std::string caPath = ConfigFilePath(root, authority.fileName);
    std::string caBytes = ReadItem(platform.bundle, authority.item);
    if (const SystemError error = platform.files.CheckReplaceable(caPath))
        ThrowCannotCreate(caPath, error);
    plan.credentials.push_back({authority, caPath, Protection::Inherited, std::move(caBytes)});

    plan.placement = PlaceProfile(state, ProfileFileName(server, state.clientId), platform.registry, platform.gui,
                                  platform.files);
    if (Utf16Length(plan.placement.path) > kMaxProfilePath)
        ThrowProfileError(kInvalidFileName, plan.placement.path);
    if (const SystemError error = platform.files.CheckReplaceable(plan.placement.path))
        ThrowProfileError(error.code, plan.placement.path);

    // A key is read by OpenVPN as the person who connects: the one whose log-on starts it, or
    // OpenVPN's automatic service as its own account.
    plan.owner = OwnerOfSetup(state, platform.gui, platform.log);
    for (const CredentialFile& file : RoleCredentials(server, state.clientId, state.credentialIndex)) {
        const Protection protection = file.kind == CredentialKind::PrivateKey ? plan.owner.key : Protection::Inherited;
        plan.credentials.push_back(CheckedCredential(platform.bundle, platform.files, root, file, protection));
    }

    // The items as OpenVPN will use them: a tunnel must be able to come up with them.
    std::vector<PlacedItem> items;
    for (const Credential& credential : plan.credentials)
        items.push_back({credential.file, credential.bytes});
    CredentialVerdict verdict = CheckCredentials(items, server, platform.credentials, platform.calendar.NowUtc());
    if (verdict.problem)
        throw CredentialsRefused(RefusalText(*verdict.problem));
    plan.ends = std::move(verdict.ends);

    plan.values = PlanRunValues(state, plan, platform);
    // A hive written must be there to write: another account's is loaded only while it is
    // logged on. The owner's is checked even with nothing to change there.
    std::vector<Hive> hives;
    if (!state.runByService)
        hives.push_back(plan.owner.hive);
    for (const ValueChange& change : plan.values) {
        if (std::find(hives.begin(), hives.end(), change.hive) == hives.end())
            hives.push_back(change.hive);
    }
    for (const Hive& hive : hives) {
        if (const RegistryFailure failure = platform.registry.CheckWritable(hive, kRunKey))
            ThrowRegistryFailure(failure, hive, kRunValue);
    }
    return plan;
}

// A new file beside its target, waiting to replace it; failures are told in the words of
// the kind of file it is.
struct Staged {
    std::unique_ptr<NewFile> file;
    std::string path;
    bool profile;

    [[noreturn]] void Fail(const SystemError& error) const
    {
        if (profile)
            ThrowProfileError(error.code, path);
        ThrowCannotCreate(path, error);
    }
};

void StageCredential(FileSet& set, std::size_t index, const Credential& credential)
{
    Staged staged{nullptr, credential.path, false};
    if (const SystemError error = set.Create(index, staged.file))
        staged.Fail(error);
    if (staged.file->Write(credential.bytes) || staged.file->Finish())
        throw SetupError(texts::kStreamWriteError);
}

void WriteLines(const Staged& profile, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (const SystemError error = profile.file->Write(line + "\r\n"))
            profile.Fail(error);
    }
}

// Writes every file beside its target, in the order the setup has always placed them: the
// CA, the profile's common lines, the role's own items, the profile's role lines. The set
// lists them in the order they replace their targets: the credentials, then the profile.
void Stage(const SetupState& state, FileSet& set, const Plan& plan)
{
    for (const Credential& credential : plan.credentials)
        set.Replace(credential.path, credential.protection);
    const std::size_t profileIndex = set.Replace(plan.placement.path, Protection::Inherited);
    // The profile's copy in the other folder leaves with the set: one role, one runner.
    for (const std::string& leaving : plan.placement.leaving)
        set.Remove(leaving);
    for (const ValueChange& value : plan.values)
        set.Change(value);
    if (const SystemError error = set.Begin())
        ThrowCannotCreate(set.journalPath(), error);

    StageCredential(set, 0, plan.credentials.front());
    Staged profile{nullptr, plan.placement.path, true};
    if (const SystemError error = set.Create(profileIndex, profile.file))
        profile.Fail(error);
    WriteLines(profile, CommonBlock());
    for (std::size_t i = 1; i < plan.credentials.size(); ++i)
        StageCredential(set, i, plan.credentials[i]);
    WriteLines(profile, plan.server ? ServerBlock(state.installRoot, state.port)
                                    : ClientBlock(state.installRoot, state.clientId, state.serverAddress, state.port));
    if (const SystemError error = profile.file->Finish())
        profile.Fail(error);
}

// Replaces every target, or, when one cannot be, puts back those already replaced and
// reports the one that failed.
void ReplaceAll(FileSet& set, const Plan& plan)
{
    const std::optional<FileSet::Failure> failure = set.Apply();
    if (!failure)
        return;
    try {
        if (failure->value)
            throw SetupError(ValueFailureText(*failure));
        if (failure->target == plan.placement.path)
            ThrowProfileError(failure->error.code, failure->target);
        const auto& leaving = plan.placement.leaving;
        if (std::find(leaving.begin(), leaving.end(), failure->target) != leaving.end())
            throw SetupError(
                FillIn(texts::kCannotDeleteFile, {failure->target, WithoutTrailingStops(failure->error.text)}));
        ThrowCannotCreate(failure->target, failure->error);
    } catch (const SetupError& error) {
        if (failure->notPutBack.empty())
            throw;
        throw SetupError(NotPutBackText(error.what(), failure->notPutBack));
    }
}

// Everything a save changes on the machine, in one set: the files written beside their
// targets, the pause, then the files and the log-on start (or, when OpenVPN's automatic
// service runs the role, our stale Run values going) replaced together. The plan tells where
// the profile went and when the certificates placed end.
Plan WriteSetup(SetupState& state, bool server, Platform& platform)
{
    const Plan plan = Prepare(state, server, platform);
    FileSet set(platform.files, platform.registry, state.installRoot + "\\config", platform.processTag);
    Stage(state, set, plan);
    // With no OpenVPN GUI running it will be started at the end: reaching the desktop's shell
    // for that (slow, and under Wine it holds up whatever else loads) begins with the pause,
    // rather than slowing the reading, checking and writing before it.
    if (state.startGui && !state.runByService && !platform.gui.InstanceRunning())
        platform.launcher.Prepare();
    platform.pause.Sleep(kPauseBeforeAutostart);
    ReplaceAll(set, plan);
    NoteApplied(set, texts::kNoteAutostart, platform.log);
    return plan;
}

// The save from the files on, with the installation locked.
SaveOutcome SaveLocked(SetupState& state, bool server, Platform& platform)
{
    Plan plan;
    try {
        plan = WriteSetup(state, server, platform);
    } catch (const CredentialsRefused& refused) {
        platform.messages.Show(MessageKind::Warning, refused.what());
        return SaveOutcome::Refused;
    }

    // Later steps that do not complete leave the files and the log-on start as they are, and
    // are told in place of the confirmation.
    const std::optional<std::string> firewallWarning =
        UpdateServerPortRule(server, state.port, platform.firewall, platform.log);
    SaveOutcome outcome = firewallWarning ? SaveOutcome::Incomplete : SaveOutcome::Finished;

    const std::string profile = ProfileFileName(server, state.clientId);
    if (state.runByService) {
        // OpenVPN's automatic service runs the role: OpenVPN GUI is neither started nor asked
        // where it looks for profiles.
        if (!HandToService(plan.placement, profile, platform.service, platform.messages, platform.log))
            outcome = SaveOutcome::Incomplete;
    } else if (!EndServiceTunnel(plan.placement, profile, platform.service, platform.messages, platform.log)) {
        // The service may still run the old copy: OpenVPN GUI is not handed a second one.
        outcome = SaveOutcome::Incomplete;
    } else if (!state.startGui) {
        platform.log.Note(FillIn(texts::kNoteNoDesktop, {profile}));
    } else if (const auto unlisted = UnlistedProfileText(
                   FindGuiFolders(platform.registry, platform.gui, platform.files),
                   state.installRoot + "\\config", profile)) {
        // A profile OpenVPN GUI does not list would be neither started nor taken: say so instead.
        platform.messages.Show(MessageKind::Warning, *unlisted);
        outcome = SaveOutcome::Incomplete;
    } else {
        const HandOffResult handOff =
            HandOver(state.executablePath, profile, platform.launcher, platform.gui, platform.pause);
        if (const std::optional<std::string> reason = platform.launcher.StartedDirectlyBecause())
            platform.log.Note(FillIn(texts::kNoteStartedDirectly, {WithoutTrailingStops(*reason)}));
        switch (handOff.outcome) {
        case HandOffResult::Outcome::Connected:
            platform.log.Note(
                FillIn(handOff.runningInstance ? texts::kNoteRunningInstance : texts::kNoteStarted, {profile}));
            break;
        case HandOffResult::Outcome::NotTaken:
            platform.messages.Show(MessageKind::Warning, ProfileNotTakenText(profile));
            outcome = SaveOutcome::Incomplete;
            break;
        case HandOffResult::Outcome::LaunchFailed:
            platform.messages.Show(MessageKind::Error,
                                  FillIn(texts::kCannotStartGui, {WithoutTrailingStops(handOff.reason)}));
            outcome = SaveOutcome::Incomplete;
            break;
        }
    }

    if (firewallWarning)
        platform.messages.Show(MessageKind::Warning, *firewallWarning);
    if (outcome == SaveOutcome::Finished)
        platform.messages.Show(MessageKind::Confirmation, texts::kSaved);
    // An end close by is told, not refused: the tunnel comes up now.
    if (const auto ending = EndingSoonText(plan.ends, platform.calendar.NowUtc(), kEndWarningDays))
        platform.messages.Show(MessageKind::Warning, *ending);
    return outcome;
}

// The refusal when a folder the save writes to, reads from or starts OpenVPN GUI from may be
// changed by others than administrators; nothing when each deserves trust. The automatic-start
// folder counts where it is there: a save may remove a profile from it.
std::optional<std::string> UntrustedFolderText(const SetupState& state, const std::string& autostartFolder,
                                               Platform& platform)
{
    std::vector<std::pair<std::string, const char*>> folders{
        {state.installRoot + "\\config", texts::kFolderConfig},
        {std::string(FolderPart(state.executablePath)), texts::kFolderGuiProgram},
    };
    if (IsFullPath(autostartFolder) && !platform.files.CheckFolder(autostartFolder))
        folders.emplace_back(autostartFolder, texts::kFolderAutostart);
    if (const std::string bundle = platform.bundle.Folder(); !bundle.empty())
        folders.emplace_back(bundle, texts::kFolderBundle);
    for (const auto& [folder, what] : folders) {
        if (const std::optional<std::string> problem = FolderTrustProblem(platform.rights, folder))
            return FillIn(texts::kFolderNotTrusted, {folder, what, *problem});
    }
    return std::nullopt;
}

}  // namespace

SaveOutcome Save(SetupState& state, Platform& platform)
{
    const std::optional<Role> role = ValidateForSave(state, platform.files, platform.messages);
    if (!role)
        return SaveOutcome::Stopped;
    // The executable as it is written and compared from here on: its full path, without "." or
    // ".." steps, so that the log-on command names the file plainly.
    // ".." steps, and with the long name of every step (an 8.3 name is the same file spelled
    // otherwise), so that the log-on command names the file plainly.
    std::string canonical;
    if (!platform.files.FullFolderPath(state.executablePath, canonical)) {
        state.executablePath = canonical;
        if (std::string longForm; !platform.files.LongPath(canonical, longForm))
            state.executablePath = longForm;
    }
    UseTypedExecutable(state, platform.files);
    // An executable at the root of a drive or share has no installation around it.
    if (!IsFullPath(state.installRoot)) {
        platform.messages.Show(MessageKind::Warning, texts::kNoInstallationRoot);
        return SaveOutcome::Stopped;
    }
    platform.log.Note(FillIn(texts::kNoteValidated, {state.executablePath, state.installRoot}));
    // One save or removal at a time, from the repair of a killed one to the hand-off: the
    // lock, a file in the config folder, is held until the boxes are shown. A missing folder
    // is told as its first file's creation would tell it.
    const std::string config = state.installRoot + "\\config";
    if (const SystemError error = platform.files.CheckFolder(config))
        ThrowCannotCreate(ConfigFilePath(state.installRoot, AuthorityCredential().fileName), error);
    const std::string autostartFolder = AutostartFolder(platform.registry, platform.gui, state.installRoot);
    if (const std::optional<std::string> untrusted = UntrustedFolderText(state, autostartFolder, platform)) {
        platform.messages.Show(MessageKind::Warning, *untrusted);
        return SaveOutcome::Refused;
    }
    platform.log.Note(FillIn(texts::kNoteBundleFolder, {platform.bundle.Folder()}));
    const SetScope scope = ScopeOf(state.installRoot, autostartFolder, state.executablePath);
    return UnderInstallationLock(config, scope, texts::kSaveBusy, SaveOutcome::Busy, platform,
                                 [&](Platform& locked) { return SaveLocked(state, role->server, locked); });
}

}  // namespace prumo
