// Starting programs, as the setup logic reaches it: OpenVPN GUI started as the person at the
// desktop, and a program run to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "setup/text/errors.h"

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

}  // namespace prumo
