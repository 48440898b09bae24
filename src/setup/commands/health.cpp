/*
 * Builds the read-only health report of an installation. CheckHealth finds the OpenVPN
 * installation, and a Checkup appends verdict lines as it inspects, in turn: a save's leftover
 * journal, folder rights, the roles saved there, their credential files and certificate ends, how
 * each is started (the service or a log-on Run value), the server's firewall port, OpenVPN GUI's
 * config folder and the profile's own OpenVPN log. Report moves the lines out once. CheckLineText
 * renders one line, and HealthExitCode turns the collected verdicts into an exit code, keeping "no
 * role found" apart from broken.
 */
#include "health.h"

#include <algorithm>

#include "remove.h"
#include "setup/changes/automatic_service.h"
#include "setup/changes/autostart.h"
#include "setup/changes/file_set.h"
#include "setup/changes/server_port.h"
#include "setup/checks/credentials.h"
#include "setup/checks/folder_trust.h"
#include "setup/checks/gui_folders.h"
#include "setup/checks/openvpn_log.h"
#include "setup/checks/saved_roles.h"
#include "setup/model/config_files.h"
#include "setup/model/installation.h"
#include "setup/model/paths.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Far more than OpenVPN writes from one start to the next: it begins its log anew at each.
constexpr std::size_t kMaxOpenVpnLogBytes = 16 * 1024 * 1024;

// The system error's text passed through WithoutTrailingStops, for filling into a sentence of the
// report.
std::string Reason(const SystemError& error) { return WithoutTrailingStops(error.text); }

// A role's caption as the role group shows it ("Cliente3").
std::string CaptionOf(const Role& role)
{
    for (const RoleOption& option : kRoleOptions) {
        if (RoleOfOption(option) == role)
            return std::string(option.caption);
    }
    // Empty when no option maps to the role, which leaves that slot of the text blank.
    return {};
}

// Collects report lines in the order Add is called, which is the order the report shows. days_ is
// the /dias window for certificate ends; report_ is moved out by Report, so Report should be the
// last call.
class Checkup {
public:
    Checkup(int days, Platform& platform, const RunContext& context)
        : days_(days), platform_(platform), context_(context)
    {
    }

    void Add(Verdict verdict, std::string what, std::string detail)
    {
        report_.lines.push_back({verdict, std::move(what), std::move(detail)});
    }

    void Installation(const RemovalTarget& target)
    {
        const std::string config = target.root + "\\config";
        // A journal file in config is reported as an interrupted save, broken whatever else is
        // found.
        if (platform_.files.Exists(config + "\\" + kJournalName))
            Add(Verdict::Broken, texts::kCheckInterrupted,
                FillIn(texts::kCheckInterruptedSave, {config + "\\" + kJournalName}));

        std::string autostartFolder = AutostartFolder(platform_.registry, platform_.gui, target.root);
        Folders(target, autostartFolder);
        // Notes about profiles that are not a save's are kept out of the report by passing a
        // NoLog.
        NoLog quiet;
        const SavedRoles saved = FindSavedRoles(target.root, autostartFolder, platform_.files, quiet);
        for (const auto& [path, error] : saved.unreadable)
            Add(Verdict::Attention, texts::kCheckRole, FillIn(texts::kCheckUnreadable, {path, Reason(error)}));
        // With no role found, the broken line comes only when nothing was unreadable either; the
        // unreadable lines above already stand for it, and roleFound stays false.
        if (saved.found.empty()) {
            if (saved.unreadable.empty())
                Add(Verdict::Broken, texts::kCheckRole, FillIn(texts::kCheckNoRole, {config}));
            return;
        }
        // Tells HealthExitCode a role was present, so the verdicts of its lines decide the exit
        // code.
        report_.roleFound = true;

        // The role the machine runs is the one its start names; a profile of another role,
        // left by an earlier save, is only listed.
        std::vector<std::optional<RunStart>> starts;
        bool anyStarted = false;
        for (const SavedRole& role : saved.found) {
            // A service-run profile needs no Run value, so its slot holds nullopt; anyStarted
            // becomes true once any role has either kind of start.
            starts.push_back(role.byService ? std::nullopt : FindRunStart(target, role));
            anyStarted = anyStarted || role.byService || starts.back().has_value();
        }
        for (std::size_t i = 0; i < saved.found.size(); ++i) {
            const SavedRole& role = saved.found[i];
            RoleLine(role);
            // When some role is started, a log-on role without a Run value of its own is a
            // leftover of an earlier save: it gets one Ok line, and its files, port and tunnel go
            // unchecked. When no role is started, every role is checked, and LogOnStart reports
            // the missing start.
            if (anyStarted && !role.byService && !starts[i]) {
                Add(Verdict::Ok, FillIn(texts::kCheckStart, {role.profile}), texts::kCheckNotStarted);
                continue;
            }
            Files(target.root, role);
            if (role.byService)
                Service();
            else
                LogOnStart(target, role, starts[i]);
            if (role.role.server)
                ServerPort(role);
            if (!role.byService)
                GuiFolder(target.root, role);
            Tunnel(target.root, role);
        }
    }

    // Moves the report out; the Checkup holds an emptied report afterwards.
    HealthReport Report() { return std::move(report_); }

private:
    struct RunStart {
        Hive hive;
        std::string name;
    };

    // The folders a save would refuse: where others than administrators may change what
    // Prumo wrote, or the OpenVPN GUI that starts the tunnel.
    void Folders(const RemovalTarget& target, const std::string& autostartFolder)
    {
        // Config and the folder of the GUI executable are always checked; the automatic-start
        // folder only when it is a full path and CheckFolder gives false for it.
        std::vector<std::string> folders{target.root + "\\config", std::string(FolderPart(target.executable))};
        if (IsFullPath(autostartFolder) && !platform_.files.CheckFolder(autostartFolder))
            folders.push_back(autostartFolder);
        for (const std::string& folder : folders) {
            if (const std::optional<std::string> problem = FolderTrustProblem(platform_.rights, folder))
                Add(Verdict::Broken, FillIn(texts::kCheckFolder, {folder}), *problem);
        }
    }

    void RoleLine(const SavedRole& saved)
    {
        const std::string folder(FolderPart(saved.path));
        std::string detail = saved.role.server
                                 ? FillIn(texts::kCheckServerRole, {CaptionOf(saved.role), folder, saved.peer.port})
                                 : FillIn(texts::kCheckClientRole,
                                          {CaptionOf(saved.role), folder, saved.peer.address, saved.peer.port});
        // The service note is appended to the same detail, so a service role still gets one role
        // line.
        if (saved.byService)
            detail += texts::kCheckByService;
        Add(Verdict::Ok, FillIn(texts::kCheckRoleOf, {saved.profile}), detail);
    }

    // The role's credential files in config, checked as a save checks a bundle's items.
    void Files(const std::string& root, const SavedRole& saved)
    {
        const Role& role = saved.role;
        // The authority's file comes first; a key's line names the last certificate listed before
        // it, so its wording depends on this order.
        std::vector<CredentialFile> files{AuthorityCredential()};
        for (CredentialFile& file : RoleCredentials(role.server, role.clientId, role.credentialIndex))
            files.push_back(std::move(file));
        std::vector<std::string> bytes(files.size());
        // Every file is tried before giving up, so each missing or unreadable one gets its own
        // line; the credential check runs only when all were read.
        bool read = true;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = ConfigFilePath(root, files[i].fileName);
            const std::string what = FillIn(texts::kCheckFile, {files[i].fileName});
            if (!platform_.files.FileExists(path)) {
                Add(Verdict::Broken, what, FillIn(texts::kCheckFileMissing, {path}));
                read = false;
            } else if (const SystemError error = platform_.files.Read(path, bytes[i])) {
                Add(Verdict::Attention, what, FillIn(texts::kCheckUnreadable, {path, Reason(error)}));
                read = false;
            }
        }
        if (!read)
            return;

        std::vector<PlacedItem> items;
        for (std::size_t i = 0; i < files.size(); ++i)
            items.push_back({files[i], bytes[i]});
        const UtcSeconds now = platform_.calendar.NowUtc();
        // Any problem in the set gives one broken line and stops; certificate ends are listed only
        // for a set that passes.
        const CredentialVerdict verdict = CheckCredentials(items, role.server, platform_.credentials, now);
        if (verdict.problem) {
            Add(Verdict::Broken, FillIn(texts::kCheckFile, {verdict.problem->file.fileName}), verdict.problem->reason);
            return;
        }
        std::string certificate;
        for (const CertificateEnd& end : verdict.ends) {
            // Both DaysLeft and EndsWithin use the same `now`; EndsWithin with days_ picks between
            // the attention wording and the plain end-date wording.
            const std::int64_t left = DaysLeft(end.notAfter, now);
            const bool soon = EndsWithin(end.notAfter, now, days_);
            Add(soon ? Verdict::Attention : Verdict::Ok, FillIn(texts::kCheckFile, {end.fileName}),
                FillIn(soon ? texts::kCheckCertificateEndsSoon : texts::kCheckCertificateEnds,
                       {end.subject, UtcDateText(end.notAfter), std::to_string(left)}));
        }
        for (const CredentialFile& file : files) {
            if (file.kind == CredentialKind::Certificate)
                certificate = file.fileName;
            else if (file.kind == CredentialKind::PrivateKey)
                Add(Verdict::Ok, FillIn(texts::kCheckFile, {file.fileName}), FillIn(texts::kCheckKey, {certificate}));
            else if (file.kind == CredentialKind::DhParameters)
                Add(Verdict::Ok, FillIn(texts::kCheckFile, {file.fileName}), texts::kCheckDhParameters);
        }
    }

    // The hives a save may have written the log-on start to: the desktop account's (or this
    // account's own), and the machine's.
    std::vector<Hive> StartHives() const
    {
        const std::optional<Account> desktop = platform_.gui.OtherDesktopAccount();
        // With another account at the desktop, that account's hive takes the place of this
        // account's own; the machine's hive always comes second.
        return {desktop ? Hive::OfAccount(desktop->sid) : Hive::CurrentUser, Hive::LocalMachine};
    }

    std::optional<RunStart> FindRunStart(const RemovalTarget& target, const SavedRole& saved)
    {
        const ProgramMatch isGui = SameProgramFile(platform_.files, target.executable);
        for (const Hive& hive : StartHives()) {
            // The first Run value that connects this profile wins, hive by hive in StartHives
            // order, then in the order ReadStrings gives.
            for (const auto& [name, command] : platform_.registry.ReadStrings(hive, kRunKey)) {
                if (ConnectsProfile(command, isGui, saved.profile))
                    return RunStart{hive, name};
            }
        }
        return std::nullopt;
    }

    // The Run value that starts OpenVPN GUI with the profile at log-on; any other that starts
    // it without, and may win the race for the session.
    void LogOnStart(const RemovalTarget& target, const SavedRole& saved, const std::optional<RunStart>& start)
    {
        const std::string what = FillIn(texts::kCheckStart, {saved.profile});
        const std::vector<Hive> hives = StartHives();
        if (!start) {
            std::vector<std::string> names;
            for (const Hive& hive : hives)
                names.push_back(HiveName(hive));
            // SYSTEM with nobody at the desktop sees no person's hive: their log-on start, if
            // any, cannot be read now.
            const bool unseen = context_.localSystem && !platform_.gui.OtherDesktopAccount();
            // A missing Run value is broken, except when this runs as SYSTEM with nobody at the
            // desktop; then it is only attention. Both texts list the hives looked in.
            Add(unseen ? Verdict::Attention : Verdict::Broken, what,
                FillIn(unseen ? texts::kCheckRunValueUnseen : texts::kCheckNoRunValue,
                       {Listed(names), saved.profile}));
            return;
        }
        Add(Verdict::Ok, what, FillIn(texts::kCheckRunValue, {start->name, HiveName(start->hive), kRunKey, saved.profile}));
        const ProgramMatch isGui = SameProgramFile(platform_.files, target.executable);
        std::vector<Hive> all = hives;
        // The search for rivals also covers the machine's 32-bit Run view, which the start search
        // does not.
        all.push_back(Hive::LocalMachine32);
        for (const Hive& hive : all) {
            for (const auto& [name, command] : platform_.registry.ReadStrings(hive, kRunKey)) {
                // A value that starts the GUI without this profile is a rival; the found value
                // connects the profile, so it never matches here.
                if (StartsOpenVpnGui(command, isGui) && !ConnectsProfile(command, isGui, saved.profile))
                    Add(Verdict::Attention, what, FillIn(texts::kCheckRacingValue, {name, HiveName(hive), kRunKey}));
            }
        }
    }

    void Service()
    {
        const std::string what = FillIn(texts::kCheckService, {kServiceName});
        ServiceState state;
        // The first matching case decides, in this order: query error, not installed, not
        // automatic, stopped, running.
        if (const SystemError error = platform_.service.Query(state))
            Add(Verdict::Attention, what, FillIn(texts::kCheckServiceUnknown, {Reason(error)}));
        else if (!state.installed)
            Add(Verdict::Broken, what, texts::kCheckServiceMissing);
        else if (!state.automaticStart)
            Add(Verdict::Broken, what, texts::kCheckServiceManual);
        else if (!state.running)
            Add(Verdict::Attention, what, texts::kCheckServiceStopped);
        else
            Add(Verdict::Ok, what, texts::kCheckServiceRunning);
    }

    void ServerPort(const SavedRole& saved)
    {
        const std::string& port = saved.peer.port;
        const ServerPortState state = ReadServerPort(port, platform_.firewall);
        // Only Open is Ok; a closed or overridden port is broken, and an unknown state is
        // attention with the reason ReadServerPort gives.
        switch (state.outcome) {
        case ServerPortState::Outcome::Open:
            Add(Verdict::Ok, texts::kCheckFirewall, FillIn(texts::kCheckPortOpen, {texts::kFirewallRuleName, port}));
            break;
        case ServerPortState::Outcome::Closed:
            Add(Verdict::Broken, texts::kCheckFirewall, FillIn(texts::kCheckPortClosed, {port}));
            break;
        case ServerPortState::Outcome::Overridden:
            Add(Verdict::Broken, texts::kCheckFirewall, FillIn(texts::kCheckPortOverridden, {port, state.why}));
            break;
        case ServerPortState::Outcome::Unknown:
            Add(Verdict::Attention, texts::kCheckFirewall, FillIn(texts::kCheckPortUnknown, {port, state.why}));
            break;
        }
    }

    void GuiFolder(const std::string& root, const SavedRole& saved)
    {
        const std::string what = FillIn(texts::kCheckGuiFolder, {saved.profile});
        const std::string config = root + "\\config";
        const GuiFolders gui = FindGuiFolders(platform_.registry, platform_.gui, platform_.files);
        // Ok when the GUI lists config. Otherwise a folder that is not a full path, or an account
        // whose folder cannot be read, leaves the answer unknown, and only a plain miss is broken.
        if (GuiLists(gui, config)) {
            Add(Verdict::Ok, what, FillIn(texts::kCheckGuiLists, {config}));
        } else if (!gui.notFull.empty()) {
            Add(Verdict::Attention, what,
                FillIn(texts::kCheckGuiUnknown, {FillIn(texts::kCheckGuiFolderNotFull, {gui.notFull})}));
        } else if (gui.accountUnknown) {
            Add(Verdict::Attention, what,
                FillIn(texts::kCheckGuiUnknown,
                       {FillIn(texts::kCheckGuiAccountUnknown, {gui.otherAccount, gui.account})}));
        } else {
            // When the machine's and the account's folders are the same path, it is named once;
            // otherwise both are named.
            const std::string looked = SamePathText(gui.machine, gui.account)
                                           ? gui.machine
                                           : FillIn(texts::kGuiFoldersTwo, {gui.machine, gui.account});
            Add(Verdict::Broken, what, FillIn(texts::kCheckGuiListsNot, {looked, config}));
        }
    }

    // What OpenVPN's own log of the profile says of its last start: OpenVPN GUI's log for the
    // account it runs as, or the automatic service's.
    void Tunnel(const std::string& root, const SavedRole& saved)
    {
        const std::string what = FillIn(texts::kCheckTunnel, {saved.profile});
        std::optional<std::string> folder;
        // The service's folder is used as ServiceLogFolder gives it; only a GUI profile whose log
        // folder is unknown stops here, naming the default account log folder.
        if (saved.byService) {
            folder = ServiceLogFolder(platform_.registry, platform_.gui, root);
        } else {
            folder = GuiLogFolder(platform_.registry, platform_.gui);
            if (!folder) {
                Add(Verdict::Attention, what, FillIn(texts::kCheckNoLogFolder, {kDefaultAccountLogFolder}));
                return;
            }
        }
        while (folder->ends_with('\\'))
            folder->pop_back();
        const std::string path = *folder + "\\" + ProfileBaseName(saved.profile) + ".log";
        if (!platform_.files.FileExists(path)) {
            // A missing log is Ok, with the path it looked for, like a log that records no start.
            Add(Verdict::Ok, what, FillIn(texts::kCheckNoLog, {path}));
            return;
        }
        // The folder is the person's to name: only the profile's own log is read, as a file of
        // its own (not through a link, one name, not past the bound).
        std::string log;
        if (const SystemError error = platform_.files.ReadOwn(path, kMaxOpenVpnLogBytes, log)) {
            Add(Verdict::Attention, what, FillIn(texts::kCheckUnreadable, {path, Reason(error)}));
            return;
        }
        const LastStart last = ReadLastStart(log);
        // None, Connected and Ended are Ok; Failed and NotConnected are attention. NotConnected
        // with an empty line uses the wording without a time and a quoted line.
        switch (last.outcome) {
        case LastStart::Outcome::None: Add(Verdict::Ok, what, FillIn(texts::kCheckNoLog, {path})); break;
        case LastStart::Outcome::Connected:
            Add(Verdict::Ok, what, FillIn(texts::kCheckConnected, {last.connectedAt, path}));
            break;
        case LastStart::Outcome::Ended:
            Add(Verdict::Ok, what, FillIn(texts::kCheckConnectedThenEnded, {last.connectedAt, last.at, path}));
            break;
        case LastStart::Outcome::Failed:
            Add(Verdict::Attention, what, FillIn(texts::kCheckStartFailed, {last.at, last.line, path}));
            break;
        case LastStart::Outcome::NotConnected:
            Add(Verdict::Attention, what,
                last.line.empty() ? FillIn(texts::kCheckNotConnectedNoLine, {path})
                                  : FillIn(texts::kCheckNotConnected, {last.at, last.line, path}));
            break;
        }
    }

    int days_;
    Platform& platform_;
    const RunContext& context_;
    HealthReport report_;
};

}  // namespace

HealthReport CheckHealth(const std::optional<std::string>& openvpn, int days, Platform& platform,
                         const RunContext& context)
{
    Checkup checkup(days, platform, context);
    NoLog quiet;
    // Installation lookup notes are dropped; with no installation the report is one broken line,
    // and roleFound stays false.
    const std::optional<RemovalTarget> target = FindRemovalTarget(openvpn, platform.files, platform.registry, quiet);
    if (!target)
        checkup.Add(Verdict::Broken, texts::kCheckRole, texts::kCheckNoInstallation);
    else
        checkup.Installation(*target);
    return checkup.Report();
}

std::string CheckLineText(const CheckLine& line)
{
    // Anything other than Ok or Attention falls through to the broken wording.
    const char* verdict = line.verdict == Verdict::Ok          ? texts::kCheckOk
                          : line.verdict == Verdict::Attention ? texts::kCheckAttention
                                                               : texts::kCheckBroken;
    return FillIn(texts::kCheckLine, {verdict, line.what, line.detail});
}

int HealthExitCode(const HealthReport& report)
{
    const auto has = [&](Verdict verdict) {
        return std::any_of(report.lines.begin(), report.lines.end(),
                           [&](const CheckLine& line) { return line.verdict == verdict; });
    };
    // With no role and nothing marked attention, the answer is "no role" unless an interrupted
    // save was found; with an attention line, the usual ranking below applies even without a role.
    if (!report.roleFound && !has(Verdict::Attention)) {
        // Only the journal of a save cut short before its first role is broken beyond "none".
        const bool interrupted = std::any_of(report.lines.begin(), report.lines.end(), [](const CheckLine& line) {
            return line.what == texts::kCheckInterrupted;
        });
        return interrupted ? kCheckExitBroken : kCheckExitNoRole;
    }
    // Broken outranks attention, which outranks a whole report.
    if (has(Verdict::Broken))
        return kCheckExitBroken;
    if (has(Verdict::Attention))
        return kCheckExitAttention;
    return kCheckExitWhole;
}

}  // namespace prumo
