// OpenVPN GUI as it runs in this log-on session, seen from outside, as the setup logic
// reaches it; and the person at the desktop it runs as.
#pragma once

#include <compare>
#include <optional>
#include <string>

namespace prumo {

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
