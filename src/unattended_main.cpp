#include "unattended_main.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "setup/commands/command_line.h"
#include "setup/commands/remove.h"
#include "setup/commands/unattended.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "win32/account.h"
#include "win32/com.h"
#include "win32/log_win32.h"
#include "win32/platform_win32.h"
#include "win32/text.h"

namespace prumo {
namespace {

int Usage(win32::ConsoleOutput& console, const std::string& error)
{
    console.Write(error + "\n\n" + UsageText());
    return kExitUsage;
}

// The machine of an unattended run; its log takes both the messages a box would show and the
// notes.
struct Adapters {
    Adapters(win32::ConsoleOutput& console, std::wstring bundleFolder)
        : log(console), machine(log, log, std::move(bundleFolder))
    {
    }

    win32::RunLog log;
    win32::Win32Machine machine;
    Platform& platform = machine.platform();
};

// Opens the /log file, which must not land among the files the run changes in `config` (empty
// when it changes none), nor be one of them. A usage error's exit code when it cannot be.
std::optional<int> OpenLog(const std::string& path, const std::string& config, win32::RunLog& log,
                           win32::ConsoleOutput& console)
{
    if (!config.empty() && win32::IsInsideFolder(win32::Widen(path), win32::Widen(config)))
        return Usage(console, FillIn(texts::kLogInConfig, {path, config}));
    if (const SystemError error = log.OpenFile(win32::Widen(path)))
        return Usage(console, FillIn(texts::kCannotOpenLog, {path, error.text}));
    return std::nullopt;
}

// COM, for the firewall and the desktop's shell, is set up for a whole save or removal in the
// multithreaded apartment: a single-threaded one makes a window, which would load the display
// driver for nothing.
constexpr DWORD kComModel = COINIT_MULTITHREADED;

int RunSave(const UnattendedOptions& options, win32::ConsoleOutput& console)
{
    const win32::ComScope com(kComModel);
    Adapters run(console, win32::BundleFolder(options.credenciais));
    const RunContext context{win32::RunningAsLocalSystem(), win32::InServiceSession()};
    if (options.log) {
        const std::string config = UnattendedConfigFolder(options, run.platform.files, run.platform.registry, context);
        if (const std::optional<int> refused = OpenLog(*options.log, config, run.log, console))
            return *refused;
    }
    const int code = RunUnattended(options, run.platform, context);
    if (code == kExitUsage)
        console.Write(std::string("\n") + UsageText());
    return code;
}

// The config folder /remover would change; empty when it would change none.
std::string RemovalConfigFolder(const UnattendedOptions& options, FileSystem& files, Registry& registry)
{
    NoLog quiet;
    try {
        if (const std::optional<RemovalTarget> target = FindRemovalTarget(options.openvpn, files, registry, quiet))
            return target->root + "\\config";
    } catch (const SetupError&) {
    }
    return {};
}

int RunRemoval(const UnattendedOptions& options, win32::ConsoleOutput& console)
{
    const win32::ComScope com(kComModel);
    Adapters run(console, {});  // the way back reads no credentials
    if (options.log) {
        const std::string config = RemovalConfigFolder(options, run.platform.files, run.platform.registry);
        if (const std::optional<int> refused = OpenLog(*options.log, config, run.log, console))
            return *refused;
    }
    return RunUnattendedRemoval(options, run.platform);
}

int RunCheck(const UnattendedOptions& options, win32::ConsoleOutput& console)
{
    const win32::ComScope com(kComModel);
    Adapters run(console, {});  // the check reads the config folder's files, no bundle
    const RunContext context{win32::RunningAsLocalSystem(), win32::InServiceSession()};
    if (options.log) {
        const std::string config = RemovalConfigFolder(options, run.platform.files, run.platform.registry);
        if (const std::optional<int> refused = OpenLog(*options.log, config, run.log, console))
            return *refused;
    }
    return RunUnattendedCheck(options, run.platform, context);
}

}  // namespace

std::optional<int> RunFromCommandLine()
{
    std::vector<std::string> arguments = SplitCommandLine(win32::Narrow(GetCommandLineW()));
    if (!arguments.empty())
        arguments.erase(arguments.begin());  // the program's own name
    const CommandLine parsed = ParseArguments(arguments);
    if (parsed.mode == CommandLine::Mode::Window)
        return std::nullopt;

    win32::ConsoleOutput console;
    switch (parsed.mode) {
    case CommandLine::Mode::Help: console.Write(UsageText()); return kExitDone;
    case CommandLine::Mode::UsageError: return Usage(console, parsed.error);
    case CommandLine::Mode::Unattended: return RunSave(parsed.options, console);
    case CommandLine::Mode::Remove: return RunRemoval(parsed.options, console);
    case CommandLine::Mode::Check: return RunCheck(parsed.options, console);
    case CommandLine::Mode::Window: break;
    }
    return std::nullopt;
}

}  // namespace prumo
