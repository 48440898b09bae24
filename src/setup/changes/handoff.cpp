#include "handoff.h"

#include "setup/model/config_files.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// A launch the system took, once the instance it started is seen running.
HandOffResult Launched(const SystemError& error, GuiSession& gui, Pause& pause)
{
    if (error)
        return {HandOffResult::Outcome::LaunchFailed, error.text};
    const std::uint64_t start = pause.NowMs();
    while (!gui.InstanceRunning() && !gui.InstanceReady()) {
        if (pause.NowMs() - start >= kStartedWaitMs)
            return {HandOffResult::Outcome::LaunchFailed,
                    FillIn(texts::kGuiNotSeenRunning, {std::to_string(kStartedWaitMs / 1000)})};
        pause.Sleep(kStartedPollMs);
    }
    return {};
}

}  // namespace

// The budget counts the time the commands themselves took, not only the pauses between them.
bool RunGuiCommand(const std::string& executable, const std::string& parameters, Launcher& launcher, Pause& pause)
{
    const std::uint64_t start = pause.NowMs();
    for (;;) {
        const RunResult result = launcher.Run(executable, parameters, kCommandWaitMs);
        if (result.status != RunResult::Status::Exited)
            return false;
        if (result.exitCode == kGuiDelivered)
            return true;
        if (result.exitCode != kGuiNotReady || pause.NowMs() - start >= kNotReadyRetryMs)
            return false;
        pause.Sleep(kPollMs);
    }
}

HandOffResult HandOver(const std::string& executable, const std::string& profile, Launcher& launcher,
                       GuiSession& gui, Pause& pause)
{
    const std::string connect = " --connect " + profile;
    bool ready = gui.InstanceReady();
    if (!ready && gui.InstanceRunning()) {
        // An instance is starting (at log-on, say): its window comes within seconds.
        for (unsigned waited = 0; !ready && waited < kReadyWaitMs; waited += kPollMs) {
            pause.Sleep(kPollMs);
            ready = gui.InstanceReady();
        }
        if (!ready)
            return {HandOffResult::Outcome::NotTaken, {}, true};
    }
    if (!ready)
        return Launched(launcher.Launch(executable, connect), gui, pause);

    // An older GUI knows no commands: it gets --connect, which it takes only for a profile it
    // found at its start, so nobody can say it took this one.
    const std::optional<FileVersion> version = gui.VersionOf(executable);
    if (version && *version < kFirstWithRescan) {
        if (const SystemError error = launcher.Launch(executable, connect))
            return {HandOffResult::Outcome::LaunchFailed, error.text};
        return {HandOffResult::Outcome::NotTaken, {}, true};
    }

    // A running instance ignores a profile it has not scanned, and a connect of one it has
    // started: it rescans first, then reconnects, which starts the profile or restarts it.
    if (!RunGuiCommand(executable, " --command rescan", launcher, pause) ||
        !RunGuiCommand(executable, " --command reconnect " + profile, launcher, pause))
        return {HandOffResult::Outcome::NotTaken, {}, true};
    return {HandOffResult::Outcome::Connected, {}, true};
}

std::string ProfileNotTakenText(std::string_view profile)
{
    return FillIn(texts::kProfileNotTaken, {profile, ProfileBaseName(profile)});
}

}  // namespace prumo
