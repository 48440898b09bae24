// The desktop and OpenVPN GUI as the setup logic reaches them: starting programs, and
// OpenVPN GUI as it runs in this log-on session, seen from outside.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "errors.h"

namespace prumo {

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
    // Starts the program with its default action, shown normally, in its own folder, not waited
    // for: through the desktop's shell, so that it runs as the person at the desktop, or, where
    // the shell does not start it, with that person's own account (the shell process's); never
    // with this process's account and elevation. Fails where no desktop tells whose it is.
    virtual SystemError Launch(const std::string& executable, const std::string& parameters) = 0;
    // A Launch is likely to follow: what it needs first (reaching the desktop's shell) may
    // begin now, meanwhile.
    virtual void Prepare() = 0;
    // Why the last Launch started the program with the desktop account's token rather than
    // through the desktop's shell; nothing when the shell started it.
    virtual std::optional<std::string> StartedDirectlyBecause() = 0;
    // Runs the program ("<executable>" followed by the parameters) in its own folder and waits
    // for it to end, at most `timeoutMs`; one that runs longer is ended.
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
    // Whether an instance holds the session (its session semaphore exists, even where this
    // process may not open it).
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

}  // namespace prumo
