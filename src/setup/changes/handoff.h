// Handing the saved profile to OpenVPN GUI: starting it with the profile, or, when it is
// already running, making the running instance find the profile and (re)connect it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/ports/clock.h"
#include "setup/ports/launcher.h"
#include "setup/ports/openvpn_gui.h"

namespace prumo {

// How long the hand-off waits, at most.
inline constexpr unsigned kReadyWaitMs = 10000;    // for a starting instance's window
inline constexpr unsigned kStartedWaitMs = 10000;  // for a launched one to be seen running
inline constexpr unsigned kCommandWaitMs = 35000;  // for one command (OpenVPN GUI gives up after 30 s)
inline constexpr unsigned kNotReadyRetryMs = 5000;  // for a command answered "not ready"
inline constexpr unsigned kPollMs = 100;
// How often a launched instance is looked for: it shows within a fraction of a second, the
// person waits for the save's box meanwhile, and a look costs next to nothing.
inline constexpr unsigned kStartedPollMs = 10;

// The oldest OpenVPN GUI that takes --command rescan; an older one answers an unknown
// command with a modal box.
inline constexpr FileVersion kFirstWithRescan{11, 15};

// What a later instance's exit code says.
enum GuiExitCode : std::uint32_t { kGuiDelivered = 0, kGuiFailed = 1, kGuiNoAnswer = 2, kGuiNotReady = 3 };

struct HandOffResult {
    enum class Outcome {
        Connected,     // started with the profile, or the running instance took it
        NotTaken,      // an instance is running but did not take the profile
        LaunchFailed,  // OpenVPN GUI could not be started
    };
    Outcome outcome = Outcome::Connected;
    std::string reason;          // the system's text, when the launch failed
    bool runningInstance = false;  // the profile went to an instance already running
};

// Runs one command of a later instance (" --command ..."), waiting for its exit code; "not
// ready" is asked again for a while, as the running instance may still be starting. True
// when the running instance took it.
bool RunGuiCommand(const std::string& executable, const std::string& parameters, Launcher& launcher, Pause& pause);

// Gives `profile` ("cliente3.ovpn") to the OpenVPN GUI at `executable`. With no instance
// running in this session it is started with " --connect <profile>", and counts as started
// once it is seen running (its session's mark or its window) within kStartedWaitMs: the
// desktop's shell tells nothing of a file it could not start. A running instance
// is told to rescan its folders and to reconnect the profile (which starts it, or restarts
// it on the new file); one older than 11.15 only gets --connect, as it knows no commands,
// and is reported as not taking it: it ignores a profile it did not find at its start.
HandOffResult HandOver(const std::string& executable, const std::string& profile, Launcher& launcher,
                       GuiSession& gui, Pause& pause);

// The warning shown when the running OpenVPN GUI did not take `profile` ("cliente3.ovpn").
std::string ProfileNotTakenText(std::string_view profile);

}  // namespace prumo
