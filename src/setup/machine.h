// The narrow interfaces through which the setup logic reaches the machine. The Windows
// layer implements them with the real API; the tests use small in-memory fakes.
// Paths and texts are UTF-8; error codes are the system's own (0 means success).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prumo {

using ErrorCode = std::uint32_t;

// A system error: its code and the system's text for it, captured where it happened.
struct SystemError {
    ErrorCode code = 0;
    std::string text;

    explicit operator bool() const { return code != 0; }
};

// A new file being written; it replaces nothing by itself (see FileSet).
class NewFile {
public:
    virtual ~NewFile() = default;
    virtual SystemError Write(std::string_view bytes) = 0;
    // Flushes the data to the disk and closes the file.
    virtual SystemError Finish() = 0;
};

// A machine-wide lock, held until destroyed.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

enum class LockStatus { Held, Busy, Failed };

struct LockResult {
    LockStatus status = LockStatus::Failed;
    SystemError error;  // when Failed

    bool operator==(LockStatus s) const { return status == s; }
};

// An entry directly in a folder.
struct FolderEntry {
    std::string name;
    bool folder = false;
};

// Who may do what with a new file.
struct Protection {
    enum class Kind {
        Inherited,               // the folder's normal permissions
        PrivateKey,              // SYSTEM and Administrators full control, one account read, nothing inherited
        PrivateKeyForEveryUser,  // the same, with read for every user of the machine in place of one account
        PrivateKeyForService,    // as PrivateKey, with read for OpenVPN's automatic service too (NT SERVICE\OpenVPNService)
    };
    Kind kind = Kind::Inherited;
    // For PrivateKey and PrivateKeyForService: the SID of the account that reads it
    // ("S-1-5-21-..."); empty for the account this process runs as.
    std::string reader;

    static const Protection Inherited;
    static const Protection PrivateKey;
    static const Protection PrivateKeyForEveryUser;
    static const Protection PrivateKeyForService;
    static Protection PrivateKeyReadBy(std::string sid) { return {Kind::PrivateKey, std::move(sid)}; }

    bool operator==(const Protection&) const = default;
};

constinit inline const Protection Protection::Inherited{Protection::Kind::Inherited, {}};
constinit inline const Protection Protection::PrivateKey{Protection::Kind::PrivateKey, {}};
constinit inline const Protection Protection::PrivateKeyForEveryUser{Protection::Kind::PrivateKeyForEveryUser, {}};
constinit inline const Protection Protection::PrivateKeyForService{Protection::Kind::PrivateKeyForService, {}};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when the path names an entry that is not a folder; a link counts only when its
    // target opens for reading. Never fails.
    virtual bool FileExists(const std::string& path) = 0;
    // Why an existing file could not be replaced now (read-only, or held open by a program
    // that does not share it for deletion); nothing when it can be, or does not exist.
    virtual SystemError CheckReplaceable(const std::string& path) = 0;
    // Why the path does not name a folder that exists; nothing when it does.
    virtual SystemError CheckFolder(const std::string& path) = 0;
    // The folder made absolute against the current folder (of its drive).
    virtual SystemError FullFolderPath(const std::string& folder, std::string& full) = 0;
    // Whether anything, file or folder, is at the path.
    virtual bool Exists(const std::string& path) = 0;
    // Creates the new file `path`, which must not exist yet, that will replace `target`;
    // refused when the target could not be replaced (read-only). On failure `file` stays
    // empty.
    virtual SystemError Create(const std::string& target, const std::string& path, const Protection& protection,
                               std::unique_ptr<NewFile>& file) = 0;
    // A second name for an existing file, where the volume has hard links.
    virtual SystemError Link(const std::string& existing, const std::string& link) = 0;
    // Renames a file on its volume, written through to the disk; over an existing `to` only
    // when `replace`.
    virtual SystemError Move(const std::string& from, const std::string& to, bool replace) = 0;
    virtual SystemError Remove(const std::string& path) = 0;
    // Reads a small file whole.
    virtual SystemError Read(const std::string& path, std::string& bytes) = 0;
    // The entries directly in a folder, "." and ".." left out.
    virtual SystemError List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
    // Appends to a file, creating it, and flushes the bytes to the disk.
    virtual SystemError Append(const std::string& path, std::string_view bytes) = 0;
    // What the names of this process's own files carry: its process id.
    virtual std::string ProcessTag() = 0;
    // Takes the machine-wide lock of the saves into `folder`, waiting at most `timeoutMs`
    // for another holder. A holder that died leaves it free.
    virtual LockResult Lock(const std::string& folder, unsigned timeoutMs, std::unique_ptr<FolderLock>& held) = 0;
    // Told after the `changed`-th target of a set changed (0: just before the first).
    virtual void SetProgress(std::size_t changed) { (void)changed; }
};

// An item of the credential bundle, as read.
struct BundleItem {
    enum class Status { Found, Missing, TooLarge, NotAFile };
    Status status = Status::Missing;
    std::string bytes;  // when found
};

class CredentialBundle {
public:
    virtual ~CredentialBundle() = default;
    // The exact bytes of item 1 to 24, unless the bundle lacks it, it holds more than
    // `limit` bytes, or it is not a file on a disk (a pipe, a device): then it is not read. Throws SetupError for an item that is there but
    // cannot be read.
    virtual BundleItem Read(int item, std::size_t limit) = 0;
};

// Which step of writing a registry value failed, with the system's reason.
struct RegistryFailure {
    enum class Step { None, CreateKey, SetValue };
    Step step = Step::None;
    SystemError error;

    explicit operator bool() const { return step != Step::None; }
};

// A registry root the tool uses: the account's own (HKEY_CURRENT_USER), the machine's
// (HKEY_LOCAL_MACHINE, every account), or another account's, loaded while that account is
// logged on (HKEY_USERS\<SID>).
struct Hive {
    enum class Root { CurrentUser, LocalMachine, Users };
    Root root = Root::CurrentUser;
    std::string account;  // for Users: the account's SID ("S-1-5-21-...")

    static const Hive CurrentUser;
    static const Hive LocalMachine;
    static Hive OfAccount(std::string sid) { return {Root::Users, std::move(sid)}; }

    bool operator==(const Hive&) const = default;
};

constinit inline const Hive Hive::CurrentUser{Hive::Root::CurrentUser, {}};
constinit inline const Hive Hive::LocalMachine{Hive::Root::LocalMachine, {}};

// The registry, in its native view (the 64-bit one on 64-bit Windows).
class Registry {
public:
    virtual ~Registry() = default;
    // The string values (REG_SZ, REG_EXPAND_SZ unexpanded) of a key, by name; the default
    // value is named "". Nothing for a key that cannot be read.
    virtual std::vector<std::pair<std::string, std::string>> ReadStrings(const Hive& hive, const std::string& key) = 0;
    // Whether a value could be set under the key (opened, or created, for setting values);
    // a failure is reported as the CreateKey step.
    virtual RegistryFailure CheckWritable(const Hive& hive, const std::string& key) = 0;
    // Sets a REG_SZ value under the key, creating the key if needed.
    virtual RegistryFailure SetString(const Hive& hive, const std::string& key, const std::string& name,
                                      const std::string& data) = 0;
    // Deletes a value; one that is not there is no failure. A key that cannot be opened for
    // setting values is the CreateKey step, the deletion itself the SetValue step.
    virtual RegistryFailure DeleteValue(const Hive& hive, const std::string& key, const std::string& name) = 0;
};

// How a program run to its end ended.
struct RunResult {
    enum class Status { Exited, TimedOut, NotStarted };
    Status status = Status::NotStarted;
    std::uint32_t exitCode = 0;
    SystemError error;  // why it did not start
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program with its default action, shown normally, not waited for: through
    // the desktop's shell, so that it runs as the person at the desktop, or, where no shell
    // owns the desktop, by this process itself.
    virtual SystemError Launch(const std::string& executable, const std::string& parameters) = 0;
    // A Launch is likely to follow: what it needs first (reaching the desktop's shell) may
    // begin now, meanwhile.
    virtual void Prepare() = 0;
    // Why the last Launch started the program by this process itself (with its account and
    // elevation) rather than through the desktop's shell; nothing when the shell started it.
    virtual std::optional<std::string> StartedDirectlyBecause() = 0;
    // Runs the program ("<executable>" followed by the parameters) in the current folder and
    // waits for it to end, at most `timeoutMs`; one that runs longer is ended.
    virtual RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) = 0;
};

// A program's file version, major and minor.
struct FileVersion {
    unsigned major = 0;
    unsigned minor = 0;

    auto operator<=>(const FileVersion&) const = default;
};

// An account of the machine: its SID ("S-1-5-21-...") and its name ("EMPRESA\ana"; empty
// when it cannot be looked up).
struct Account {
    std::string sid;
    std::string name;

    bool operator==(const Account&) const = default;
};

// OpenVPN GUI as it runs in this log-on session, seen from outside.
class GuiSession {
public:
    virtual ~GuiSession() = default;
    // Whether an instance holds the session (its session semaphore exists).
    virtual bool InstanceRunning() = 0;
    // Whether the running instance is ready for commands (its window exists).
    virtual bool InstanceReady() = 0;
    // The version of the program file; nothing when it cannot be read.
    virtual std::optional<FileVersion> VersionOf(const std::string& executable) = 0;
    // The text with its environment variables ("%USERPROFILE%") expanded as OpenVPN GUI
    // started in this session sees them; a variable it does not know stays as written.
    virtual std::string Expand(const std::string& text) = 0;
    // The account of the person at this session's desktop (the owner of the desktop's shell,
    // or the session's user), as whom OpenVPN GUI runs here, when it is not the account this
    // process runs as: an administrator typed another account's password to elevate it.
    // Nothing when they are the same, or no desktop tells.
    virtual std::optional<Account> OtherDesktopAccount() = 0;
};

// An inbound rule of Windows Firewall as the tool makes it: it lets TCP in on one local
// port, on every profile, for any program. What the firewall holds is read back into the
// same shape.
struct FirewallRule {
    std::string name;
    std::string description;
    std::string grouping;
    std::string localPorts;  // "1194"
    bool tcp = true;
    bool inbound = true;
    bool allow = true;
    bool enabled = true;
    bool everyProfile = true;

    bool operator==(const FirewallRule&) const = default;
};

// The firewall's rules, open for changes until destroyed.
class FirewallRules {
public:
    virtual ~FirewallRules() = default;
    // One rule of that name into `found`, or nothing there; an error when the firewall
    // cannot say.
    virtual SystemError Find(const std::string& name, std::optional<FirewallRule>& found) = 0;
    // Removes one rule of that name; none there is no error.
    virtual SystemError Remove(const std::string& name) = 0;
    // Adds the rule, of the one kind the tool makes (the flags are for reading back), beside
    // any other of the same name or not.
    virtual SystemError Add(const FirewallRule& rule) = 0;
};

class Firewall {
public:
    virtual ~Firewall() = default;
    // Opens the rules (the firewall's service must run); on failure `rules` stays empty.
    virtual SystemError Open(std::unique_ptr<FirewallRules>& rules) = 0;
};

// What went wrong with OpenVPN's automatic service, with the system's reason.
struct ServiceFailure {
    enum class Step {
        None,
        Missing,     // not installed (OpenVPN without its automatic service)
        Configure,   // its start type could not be set
        Stop,        // it could not be stopped, or did not stop in time
        Start,       // it could not be started, or stopped again while starting
        NotRunning,  // it did not reach running in time
    };
    Step step = Step::None;
    SystemError error;

    explicit operator bool() const { return step != Step::None; }
};

// OpenVPN's automatic service (OpenVPNService): when it starts, it starts one OpenVPN for
// every profile in its automatic-start folder.
class AutomaticService {
public:
    virtual ~AutomaticService() = default;
    // Makes it start with the system.
    virtual ServiceFailure SetAutomaticStart() = 0;
    // Stops it when it runs, waiting at most `stopWaitMs`; then starts it and waits at most
    // `runWaitMs` for it to run. With `onlyIfRunning`, a service that was not running is
    // left as it was.
    virtual ServiceFailure Restart(bool onlyIfRunning, unsigned stopWaitMs, unsigned runWaitMs) = 0;
};

class Pause {
public:
    virtual ~Pause() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds since some fixed point, never going back: for budgets that count the
    // time other calls took too.
    virtual std::uint64_t NowMs() = 0;
};

// What a message is about; the window gives each kind its caption and icon.
enum class MessageKind {
    Warning,       // a condition the tool checks: "Atenção"
    Confirmation,  // the save is done: "Confirmação"
    Error,         // an operation failed: the application's title, the error icon
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal box owned by the main window, with an OK button; returns when it is closed.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
};

// Where the unattended run tells its steps; the window keeps no log.
class Log {
public:
    virtual ~Log() = default;
    virtual void Note(const std::string& line) = 0;
};

// A log that keeps nothing.
class NoLog : public Log {
public:
    void Note(const std::string&) override {}
};

// Everything a save touches.
struct Platform {
    FileSystem& files;
    CredentialBundle& bundle;
    Registry& registry;
    Launcher& launcher;
    GuiSession& gui;
    Pause& pause;
    MessageBoxes& messages;
    Log& log;
    Firewall& firewall;
    AutomaticService& service;
};

}  // namespace prumo
