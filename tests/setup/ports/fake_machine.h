// In-memory stand-ins for the machine, recording what the setup logic does to it.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/ports/platform.h"
#include "setup/text/strings.h"

namespace prumo::testing {

// One place where a fault can be injected, named as the journal names the operation:
// "check <path>", "create <target>", "write <target>", "finish <target>" (a new file, named
// by the target it is for), "link <existing>", "move <from> -> <to>", "remove <path>",
// "append <path>", "read <path>", "list <folder>", "lock <folder> (<wait> ms)", "launch"; for
// the firewall "firewall open", "firewall find", "firewall remove", "firewall add"; and for the
// Run key "registry writable" (it cannot be opened for writing), "registry key" (it cannot be
// created), "registry value" (the value cannot be set) or "registry delete" (the value cannot
// be deleted).
struct Fault {
    std::string operation;
    SystemError error;
    int occurrence = 1;  // the n-th time the operation happens
};

// Thrown where the fake stops the process, as a kill would.
struct Killed {};

class FakeMachine : public FileSystem,
                    public CredentialBundle,
                    public CredentialReader,
                    public Calendar,
                    public Registry,
                    public Launcher,
                    public GuiSession,
                    public Pause,
                    public MessageBoxes,
                    public Log,
                    public Firewall,
                    public AutomaticService,
                    public AccessRights {
public:
    // What exists: every file, the tool's own side files and journal included.
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::set<std::string> readOnly;
    std::map<std::string, Protection> protection;
    std::map<int, std::string> items;
    std::set<int> notFiles;  // items that are a pipe or a device
    std::map<char, std::string> currentFolders{{'C', "C:\\"}, {'D', "D:\\"}};
    // "HKCU\<key>\<name>", "HKLM\<key>\<name>" or "HKU\<SID>\<key>\<name>" -> data
    std::map<std::string, std::string> registry;
    // The account at the desktop when it is not the one the tool runs as, and whether its hive
    // is loaded (under HKEY_USERS); another account's hive that is not loaded can be neither
    // read nor written.
    std::optional<Account> otherDesktopAccount;
    bool otherHiveLoaded = true;
    // The account the tool runs as: its hive is HKEY_CURRENT_USER, also reached as HKEY_USERS\<SID>.
    std::string currentUserSid = "S-1-5-21-100-200-300-500";
    // Other accounts' hives loaded under HKEY_USERS (beside the desktop's account's).
    std::set<std::string> loadedHives;
    // Short (8.3) spellings of folders and files, each mapped to its long path.
    std::map<std::string, std::string> shortNames;
    std::set<char> networkDrives;  // drive letters that name a share, not a disk of the machine
    // Every path the tool would open, or ask the system about: a share among them is a logon to
    // its host.
    std::vector<std::string> opened;
    // Who may change each folder, by its path; one not listed is the administrators' alone.
    std::map<std::string, Security> security;
    std::string bundleFolder = "C:\\Prumo\\credenciais";
    bool hardLinks = true;         // false: a volume without them (FAT, some shares)
    std::string processTag = "268";
    std::set<std::string> lockedElsewhere;  // folders another save holds the lock of
    std::uint64_t nowMs = 0;                // the clock: moved by pauses and by commands run
    unsigned runMs = 0;                     // how long each command run takes

    // Stops the process (throws Killed) once this many changes to files or registry values were
    // made; an append it stops in is written half.
    std::optional<int> killAfterChanges;
    int changes = 0;
    bool killed = false;  // after the kill nothing changes any more, not even by destructors

    // What happened, in order.
    std::vector<std::string> journal;
    struct Shown {
        MessageKind kind;
        std::string text;
    };
    std::vector<Shown> shown;
    std::vector<std::string> notes;  // the unattended run's log

    std::optional<Fault> fault;
    std::vector<Fault> moreFaults;  // for a save where two things go wrong

    // OpenVPN GUI in the session: none by default. An instance that is running becomes ready
    // after `readyAfter` looks at its window (0: ready already; -1: never).
    bool guiRunning = false;
    int readyAfter = 0;
    std::optional<FileVersion> guiVersion = FileVersion{11, 64};
    // How the commands run to their end exit, in turn; once used up, each exits 0.
    std::deque<RunResult> runs;

    // The firewall's rules, in the order added. Like Windows Firewall, Add keeps a rule beside
    // others of its name and Remove takes one away. `firewallCannotFind` makes every Find fail
    // and `firewallKeepsNothing` makes Add keep nothing, as Wine's firewall does.
    std::vector<FirewallRule> firewallRules;
    std::optional<SystemError> firewallCannotFind;
    bool firewallKeepsNothing = false;
    bool firewallRemoveKeeps = false;  // Remove says done and leaves the rule
    LocalRules firewallLocalRules = LocalRules::Applied;
    // OpenVPN's automatic service: how each call ends, by its journal entry ("service
    // automatic", "service restart", "service restart if running"); unlisted ones succeed.
    std::map<std::string, ServiceFailure> serviceFailures;

    Platform platform()
    {
        return Platform{*this, *this, *this, *this, *this, *this, *this,
                        *this, *this, *this, *this, *this, *this, processTag};
    }

    // An installation at `root`: OpenVPN GUI in its bin folder, its config folder, and a bundle
    // with all 24 items, each a PEM block the fake's cryptography reads as fit for every use.
    static FakeMachine WithInstallation(const std::string& root)
    {
        FakeMachine machine;
        machine.files[root + "\\bin\\openvpn-gui.exe"] = "MZ";
        machine.folders.insert(root + "\\config");
        for (int item = 1; item <= 24; ++item)
            machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
        return machine;
    }

    // A folder only SYSTEM and the administrators may change, users reading it.
    static Security AdministratorsOnly()
    {
        return {{"S-1-5-32-544", "BUILTIN\\Administrators"},
                false,
                {{{"S-1-5-18", "NT AUTHORITY\\SYSTEM"}, true, false, 0x1F01FF},
                 {{"S-1-5-32-544", "BUILTIN\\Administrators"}, true, false, 0x1F01FF},
                 {{"S-1-5-32-545", "BUILTIN\\Users"}, true, false, 0x1200A9}}};
    }

    // What the system's cryptography reads in an item's bytes. Bytes not listed here read as
    // one self-signed certificate fit for every use (kFitForEverything), a key and Diffie-Hellman
    // parameters, so that a test of something else needs no real credentials.
    std::map<std::string, std::vector<Certificate>> certificatesIn;
    std::map<std::string, PrivateKey> keysIn;
    std::set<std::string> notDhParameters;
    // Pairs (subject's encoding, issuer's encoding) whose signature does not verify.
    std::set<std::pair<std::string, std::string>> badSignatures;
    std::set<std::pair<std::string, std::string>> uncheckableSignatures;  // of a kind it cannot check
    UtcSeconds utcNow = 1797249600;  // 2026-12-14 12:00 UTC

    static Certificate FitForEverything()
    {
        Certificate fit;
        fit.subject = fit.issuer = "fit";
        fit.subjectText = fit.issuerText = "CN=Fit";
        fit.notBefore = 0;
        fit.notAfter = 4102444800;  // 2100-01-01
        fit.ca = true;
        fit.keyUsage = 0xFF;
        fit.extendedKeyUsage = std::vector<std::string>{kServerAuthentication, kClientAuthentication};
        fit.encoded = "fit";
        return fit;
    }

    // The fake keeps its values under the hives' short names ("HKCU\\<key>\\<name>").
    static std::string HiveName(const Hive& hive) { return prumo::HiveName(hive, true); }

    // Other spellings of a path ("..", "." steps) reach the same file, as on Windows.
    bool FileExists(const std::string& path) override
    {
        opened.push_back(path);
        std::string full;
        return files.count(path) != 0 || (!FullFolderPath(path, full) && files.count(LongSpelling(full)) != 0);
    }
    bool Exists(const std::string& path) override
    {
        opened.push_back(path);
        return files.count(path) != 0 || folders.count(path) != 0;
    }

    // The path with the longest short spelling that begins it replaced by its long one.
    std::string LongSpelling(const std::string& full) const
    {
        std::string best;
        for (const auto& [shortName, longName] : shortNames) {
            if ((full == shortName || full.starts_with(shortName + "\\")) && shortName.size() > best.size())
                best = shortName;
        }
        return best.empty() ? full : shortNames.at(best) + full.substr(best.size());
    }

    SystemError LongPath(const std::string& path, std::string& full) override
    {
        opened.push_back(path);
        if (SystemError error = FullFolderPath(path, full))
            return error;
        full = LongSpelling(full);
        if (!files.count(full) && !folders.count(full))
            return {2, "The system cannot find the file specified."};
        return {};
    }

    bool OnFixedDisk(const std::string& path) override
    {
        return path.size() >= 3 && path[1] == ':' && path[2] == '\\' && !networkDrives.count(path[0]);
    }

    SystemError CheckReplaceable(const std::string& path) override
    {
        if (SystemError error = Happen("check " + path))
            return error;
        if (files.count(path) && readOnly.count(path))
            return {5, "Access is denied."};
        return {};
    }

    SystemError CheckFolder(const std::string& path) override
    {
        if (!folders.count(path))
            return {3, "The system cannot find the path specified."};
        return {};
    }

    SystemError FullFolderPath(const std::string& folder, std::string& full) override
    {
        if (folder.size() >= 2 && folder[1] == ':' && (folder.size() == 2 || folder[2] != '\\')) {
            const std::string current = currentFolders.at(folder[0]);
            const std::string rest = folder.substr(2);
            full = rest.empty() ? current : current + (current.back() == '\\' ? "" : "\\") + rest;
        } else {
            full = folder;
        }
        // "." and ".." steps folded as GetFullPathNameW folds them, never above the drive.
        if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') {
            std::vector<std::string> steps;
            std::size_t at = 3;
            while (at <= full.size()) {
                const std::size_t end = std::min(full.find('\\', at), full.size());
                const std::string step = full.substr(at, end - at);
                if (step == "..") {
                    if (!steps.empty())
                        steps.pop_back();
                } else if (step != "." && !(step.empty() && end < full.size())) {
                    steps.push_back(step);
                }
                at = end + 1;
            }
            std::string folded = full.substr(0, 3);
            for (std::size_t i = 0; i < steps.size(); ++i)
                folded += (i ? "\\" : "") + steps[i];
            full = folded;
        }
        return {};
    }

    SystemError Create(const std::string& target, const std::string& path, const Protection& kind,
                       std::unique_ptr<NewFile>& file) override
    {
        if (SystemError error = Change("create " + target))
            return error;
        if (!folders.count(FolderOf(path)))
            return {3, "The system cannot find the path specified."};
        if (readOnly.count(target))
            return {5, "Access is denied."};
        if (files.count(path))
            return {80, "The file exists."};
        files[path];
        protection[path] = kind;
        file = std::make_unique<Pending>(*this, target, path);
        AfterChange();
        return {};
    }

    SystemError Link(const std::string& existing, const std::string& link) override
    {
        if (SystemError error = Change("link " + existing))
            return error;
        if (!hardLinks)
            return {1, "Incorrect function."};
        if (!files.count(existing))
            return {2, "The system cannot find the file specified."};
        if (Exists(link))
            return {183, "Cannot create a file when that file already exists."};
        files[link] = files[existing];  // no file of the set is written in place: a copy reads the same
        protection[link] = protection[existing];
        AfterChange();
        return {};
    }

    SystemError Move(const std::string& from, const std::string& to, bool replace) override
    {
        if (SystemError error = Change("move " + from + " -> " + to))
            return error;
        if (!files.count(from))
            return {2, "The system cannot find the file specified."};
        if (files.count(to) && (!replace || readOnly.count(to)))
            return {replace ? 5u : 183u, replace ? "Access is denied." : "Cannot create a file when that file already exists."};
        files[to] = files[from];
        protection[to] = protection[from];
        files.erase(from);
        protection.erase(from);
        AfterChange();
        return {};
    }

    SystemError Remove(const std::string& path) override
    {
        if (SystemError error = Change("remove " + path))
            return error;
        if (!files.erase(path))
            return {2, "The system cannot find the file specified."};
        protection.erase(path);
        AfterChange();
        return {};
    }

    SystemError Read(const std::string& path, std::string& bytes) override
    {
        opened.push_back(path);
        if (SystemError error = Happen("read " + path))
            return error;
        if (!files.count(path))
            return {2, "The system cannot find the file specified."};
        bytes = files[path];
        return {};
    }

    // Files reached through a link or junction: ReadOwn refuses them.
    std::set<std::string> links;
    // Other spellings of a folder or file, each mapped to the path it names.
    std::map<std::string, std::string> aliases;

    SystemError ReadOwn(const std::string& path, std::size_t limit, std::string& bytes) override
    {
        opened.push_back(path);
        if (SystemError error = Happen("read " + path))
            return error;
        if (links.count(path))
            return {1920, "The file cannot be accessed by the system."};
        if (!files.count(path))
            return {2, "The system cannot find the file specified."};
        if (files[path].size() > limit)
            return {223, "The file size exceeds the limit allowed and cannot be saved."};
        bytes = files[path];
        return {};
    }

    std::string Identity(const std::string& path) override
    {
        opened.push_back(path);
        std::string longForm;
        if (!shortNames.empty() && !LongPath(path, longForm))
            return "id:" + AsciiLower(longForm);
        const auto alias = aliases.find(path);
        const std::string named = alias == aliases.end() ? path : alias->second;
        return files.count(named) || folders.count(named) ? "id:" + AsciiLower(named) : std::string();
    }

    SystemError List(const std::string& folder, std::vector<FolderEntry>& entries) override
    {
        if (SystemError error = Happen("list " + folder))
            return error;
        if (!folders.count(folder))
            return {3, "The system cannot find the path specified."};
        const std::string prefix = folder + "\\";
        entries.clear();
        for (const std::string& path : folders) {
            if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos)
                entries.push_back({path.substr(prefix.size()), true});
        }
        for (const auto& [path, bytes] : files) {
            if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos)
                entries.push_back({path.substr(prefix.size()), false});
        }
        return {};
    }

    SystemError Append(const std::string& path, std::string_view bytes) override
    {
        if (SystemError error = Happen("append " + path))
            return error;
        if (!folders.count(FolderOf(path)))
            return {3, "The system cannot find the path specified."};
        if (killAfterChanges && ++changes >= *killAfterChanges) {
            files[path] += bytes.substr(0, bytes.size() / 2);  // cut short by the kill
            killed = true;
            throw Killed{};
        }
        files[path] += bytes;
        return {};
    }

    // A journal is created new; a kill while it is written leaves it cut short.
    SystemError CreateProtected(const std::string& path, std::string_view bytes) override
    {
        if (files.count(path))
            return {80, "The file exists."};
        return Append(path, bytes);
    }

    LockResult Lock(const std::string& folder, unsigned timeoutMs, std::unique_ptr<FolderLock>& held) override
    {
        if (SystemError error = Happen("lock " + folder + " (" + std::to_string(timeoutMs) + " ms)"))
            return {LockStatus::Failed, error};
        if (lockedElsewhere.count(folder)) {
            nowMs += timeoutMs;
            return {LockStatus::Busy, {}};
        }
        held = std::make_unique<Held>(*this, folder);
        return {LockStatus::Held, {}};
    }

    // The files apart from the tool's journal and its side files: what a user sees.
    std::map<std::string, std::string> UserFiles() const
    {
        std::map<std::string, std::string> seen;
        for (const auto& [path, bytes] : files) {
            if (!path.ends_with(".journal") && path.find("." + processTag + "-") == std::string::npos)
                seen[path] = bytes;
        }
        return seen;
    }

    std::string Folder() override { return bundleFolder; }

    SystemError Read(const std::string& path, Security& read) override
    {
        opened.push_back(path);
        if (SystemError error = Happen("rights " + path))
            return error;
        const auto found = security.find(path);
        read = found == security.end() ? AdministratorsOnly() : found->second;
        return {};
    }
    std::string ThisAccountSid() override { return currentUserSid; }

    BundleItem Read(int item, std::size_t limit) override
    {
        journal.push_back("read " + std::to_string(item));
        const auto found = items.find(item);
        if (found == items.end())
            return {BundleItem::Status::Missing, {}};
        if (notFiles.count(item))
            return {BundleItem::Status::NotAFile, {}};
        if (found->second.size() > limit)
            return {BundleItem::Status::TooLarge, {}};
        return {BundleItem::Status::Found, found->second};
    }

    std::vector<Certificate> ReadCertificates(std::string_view pem) override
    {
        const auto listed = certificatesIn.find(std::string(pem));
        return listed != certificatesIn.end() ? listed->second : std::vector<Certificate>{FitForEverything()};
    }

    PrivateKey ReadPrivateKey(std::string_view pem) override
    {
        const auto listed = keysIn.find(std::string(pem));
        return listed != keysIn.end() ? listed->second : PrivateKey{PrivateKey::Form::Pkcs8, {}};
    }

    bool HoldsDhParameters(std::string_view pem) override { return !notDhParameters.count(std::string(pem)); }

    Signature Verify(const Certificate& subject, const Certificate& issuer) override
    {
        if (badSignatures.count({subject.encoded, issuer.encoded}))
            return Signature::Bad;
        return uncheckableSignatures.count({subject.encoded, issuer.encoded}) ? Signature::Unknown
                                                                              : Signature::Verified;
    }

    UtcSeconds NowUtc() override { return utcNow; }

    bool Loaded(const Hive& hive) override { return IsLoaded(hive); }
    std::string CurrentUserSid() override { return currentUserSid; }

    std::vector<std::pair<std::string, std::string>> ReadStrings(const Hive& named, const std::string& key) override
    {
        const Hive hive = Normal(named);
        std::vector<std::pair<std::string, std::string>> values;
        if (!IsLoaded(hive))
            return values;
        const std::string prefix = HiveName(hive) + "\\" + key + "\\";
        for (const auto& [path, data] : registry) {
            if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos)
                values.emplace_back(path.substr(prefix.size()), data);
        }
        return values;
    }

    RegistryFailure CheckWritable(const Hive& named, const std::string&) override
    {
        const Hive hive = Normal(named);
        if (SystemError error = Happen("registry writable"))
            return {RegistryFailure::Step::CreateKey, error};
        if (!IsLoaded(hive))
            return {RegistryFailure::Step::CreateKey, kHiveNotLoaded};
        return {};
    }

    RegistryFailure SetString(const Hive& named, const std::string& key, const std::string& name,
                              const std::string& data) override
    {
        const Hive hive = Normal(named);
        if (killed)
            return {RegistryFailure::Step::SetValue, {1, "The process was killed."}};
        journal.push_back("registry " + data);
        if (!IsLoaded(hive))
            return {RegistryFailure::Step::CreateKey, kHiveNotLoaded};
        for (const auto& [point, step] : {std::pair{"registry key", RegistryFailure::Step::CreateKey},
                                          std::pair{"registry value", RegistryFailure::Step::SetValue}}) {
            if (fault && fault->operation == point && --fault->occurrence == 0)
                return {step, fault->error};
        }
        registry[HiveName(hive) + "\\" + key + "\\" + name] = data;
        RegistryChanged();
        return {};
    }

    RegistryFailure DeleteValue(const Hive& named, const std::string& key, const std::string& name) override
    {
        const Hive hive = Normal(named);
        if (killed)
            return {RegistryFailure::Step::SetValue, {1, "The process was killed."}};
        journal.push_back("registry delete " + HiveName(hive) + "\\" + name);
        if (!IsLoaded(hive))
            return {RegistryFailure::Step::CreateKey, kHiveNotLoaded};
        if (fault && fault->operation == "registry delete" && --fault->occurrence == 0)
            return {RegistryFailure::Step::SetValue, fault->error};
        registry.erase(HiveName(hive) + "\\" + key + "\\" + name);
        RegistryChanged();
        return {};
    }

    // A registry value changed: the kill when it is the one counted to.
    void RegistryChanged()
    {
        if (killAfterChanges && ++changes >= *killAfterChanges) {
            killed = true;
            throw Killed{};
        }
    }

    // OpenVPN's automatic service as /verificar reads it.
    ServiceState serviceState{true, true, true};
    std::optional<SystemError> serviceQueryFails;

    SystemError Query(ServiceState& state) override
    {
        journal.push_back("service query");
        if (serviceQueryFails)
            return *serviceQueryFails;
        state = serviceState;
        return {};
    }

    ServiceFailure SetAutomaticStart() override { return ServiceCall("service automatic"); }

    ServiceFailure Restart(bool onlyIfRunning, unsigned stopWaitMs, unsigned runWaitMs) override
    {
        return ServiceCall(std::string("service restart") + (onlyIfRunning ? " if running" : "") + " (" +
                           std::to_string(stopWaitMs) + "/" + std::to_string(runWaitMs) + " ms)");
    }

    // Whether a program launched is seen running then (false: a file that is no program, which
    // the desktop's shell takes and starts nothing).
    bool launchStarts = true;

    SystemError Launch(const std::string& executable, const std::string& parameters) override
    {
        const SystemError error = Happen("launch");
        journal.back() = "launch " + executable + "|" + parameters;
        if (!error && launchStarts)
            guiRunning = true;
        return error;
    }

    void Prepare() override { journal.push_back("prepare launch"); }

    // Why a launch goes past the desktop's shell; nothing: the shell starts it.
    std::optional<std::string> noDesktopShell;
    std::optional<std::string> StartedDirectlyBecause() override { return noDesktopShell; }

    RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) override
    {
        journal.push_back("run " + executable + "|" + parameters + " (" + std::to_string(timeoutMs) + " ms)");
        nowMs += runMs;
        if (runs.empty())
            return {RunResult::Status::Exited, 0, {}};
        const RunResult result = runs.front();
        runs.pop_front();
        return result;
    }

    bool InstanceRunning() override { return guiRunning; }

    bool InstanceReady() override
    {
        if (!guiRunning || readyAfter < 0)
            return false;
        if (readyAfter == 0)
            return true;
        --readyAfter;
        return false;
    }

    std::optional<FileVersion> VersionOf(const std::string&) override { return guiVersion; }

    std::optional<Account> OtherDesktopAccount() override { return otherDesktopAccount; }

    // The environment OpenVPN GUI sees: each "%NAME%" known here is replaced.
    std::map<std::string, std::string> environment{{"USERPROFILE", "C:\\Users\\ana"}};
    std::string Expand(const std::string& text) override
    {
        std::string expanded = text;
        for (const auto& [name, value] : environment) {
            const std::string variable = "%" + name + "%";
            for (std::size_t at = expanded.find(variable); at != std::string::npos;
                 at = expanded.find(variable, at + value.size()))
                expanded.replace(at, variable.size(), value);
        }
        return expanded;
    }

    void Sleep(unsigned milliseconds) override
    {
        journal.push_back("sleep " + std::to_string(milliseconds));
        nowMs += milliseconds;
    }
    std::uint64_t NowMs() override { return nowMs; }

    void Note(const std::string& line) override { notes.push_back(line); }

    void Show(MessageKind kind, const std::string& text) override
    {
        journal.push_back("message " + text);
        shown.push_back({kind, text});
    }

    SystemError Open(std::unique_ptr<FirewallRules>& rules) override
    {
        if (SystemError error = Happen("firewall open"))
            return error;
        rules = std::make_unique<Rules>(*this);
        return {};
    }

private:
    static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

    // What the registry answers for HKEY_USERS\<SID> when that hive is not loaded.
    static inline const SystemError kHiveNotLoaded{2, "The system cannot find the file specified."};

    // The tool's own account's hive, under HKEY_USERS too, is HKEY_CURRENT_USER.
    Hive Normal(const Hive& hive) const
    {
        return hive.root == Hive::Root::Users && hive.account == currentUserSid ? Hive::CurrentUser : hive;
    }

    // Under HKEY_USERS: the desktop's account's hive when it is loaded, and those listed.
    bool IsLoaded(const Hive& named) const
    {
        const Hive hive = Normal(named);
        return hive.root != Hive::Root::Users || loadedHives.count(hive.account) ||
               (otherHiveLoaded && otherDesktopAccount && otherDesktopAccount->sid == hive.account);
    }

    class Rules : public FirewallRules {
    public:
        explicit Rules(FakeMachine& machine) : machine_(machine) {}
        SystemError FindAll(const std::string& name, std::vector<FirewallRule>& found) override
        {
            if (SystemError error = machine_.Happen("firewall find"))
                return error;
            if (machine_.firewallCannotFind)
                return *machine_.firewallCannotFind;
            found.clear();
            for (const FirewallRule& rule : machine_.firewallRules) {
                if (rule.name == name)
                    found.push_back(rule);
            }
            return {};
        }
        SystemError Remove(const std::string& name, const std::string& grouping) override
        {
            if (SystemError error = machine_.Happen("firewall remove"))
                return error;
            auto& rules = machine_.firewallRules;
            const auto first = std::find_if(rules.begin(), rules.end(),
                                            [&](const auto& r) { return r.name == name && r.grouping == grouping; });
            if (first != rules.end() && !machine_.firewallRemoveKeeps)
                rules.erase(first);
            return {};
        }
        SystemError LocalRulesState(LocalRules& state) override
        {
            if (SystemError error = machine_.Happen("firewall state"))
                return error;
            state = machine_.firewallLocalRules;
            return {};
        }
        SystemError Add(const FirewallRule& rule) override
        {
            if (SystemError error = machine_.Happen("firewall add"))
                return error;
            if (!machine_.firewallKeepsNothing)
                machine_.firewallRules.push_back(rule);
            return {};
        }

    private:
        FakeMachine& machine_;
    };
    ServiceFailure ServiceCall(const std::string& entry)
    {
        journal.push_back(entry);
        const auto failure = serviceFailures.find(entry.substr(0, entry.find(" (")));
        return failure == serviceFailures.end() ? ServiceFailure{} : failure->second;
    }

    SystemError Happen(const std::string& operation)
    {
        if (killed)
            return {1, "The process was killed."};
        journal.push_back(operation);
        if (fault && fault->operation == operation && --fault->occurrence == 0)
            return fault->error;
        for (Fault& more : moreFaults) {
            if (more.operation == operation && --more.occurrence == 0)
                return more.error;
        }
        return {};
    }

    // A change to the files: a fault, or, once it is made, the kill.
    SystemError Change(const std::string& operation)
    {
        if (SystemError error = Happen(operation))
            return error;
        pendingKill_ = killAfterChanges && ++changes >= *killAfterChanges;
        return {};
    }

public:
    // Called by the fake's operations once their change is made.
    void AfterChange()
    {
        if (pendingKill_) {
            pendingKill_ = false;
            killed = true;
            throw Killed{};
        }
    }

private:
    bool pendingKill_ = false;

    class Held : public FolderLock {
    public:
        Held(FakeMachine& machine, std::string folder) : machine_(machine), folder_(std::move(folder)) {}
        ~Held() override
        {
            if (!machine_.killed)
                machine_.journal.push_back("unlock " + folder_);
        }

    private:
        FakeMachine& machine_;
        std::string folder_;
    };

    class Pending : public NewFile {
    public:
        Pending(FakeMachine& machine, std::string target, std::string path)
            : machine_(machine), target_(std::move(target)), path_(std::move(path))
        {
        }

        SystemError Write(std::string_view bytes) override
        {
            if (SystemError error = machine_.Change("write " + target_))
                return error;
            machine_.files[path_] += bytes;
            machine_.AfterChange();
            return {};
        }
        SystemError Finish() override { return machine_.Happen("finish " + target_); }

    private:
        FakeMachine& machine_;
        std::string target_, path_;
    };
};

}  // namespace prumo::testing
