#include "unattended_main.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "setup/automatic_service.h"
#include "setup/command_line.h"
#include "setup/errors.h"
#include "setup/remove.h"
#include "setup/strings.h"
#include "setup/texts.h"
#include "setup/unattended.h"
#include "win32/account.h"
#include "win32/bundle.h"
#include "win32/com.h"
#include "win32/credential_reader.h"
#include "win32/files.h"
#include "win32/firewall.h"
#include "win32/launcher.h"
#include "win32/openvpn_gui.h"
#include "win32/system_time.h"
#include "win32/registry.h"
#include "win32/run_log.h"
#include "win32/service_control.h"
#include "win32/text.h"

namespace prumo {
namespace {

int Usage(win32::ConsoleOutput& console, const std::string& error)
{
    console.Write(error + "\n\n" + UsageText());
    return kExitUsage;
}

// Every adapter of an unattended run, and the platform over them; the log takes both the
// messages a box would show and the notes.
struct Adapters {
    Adapters(win32::ConsoleOutput& console, std::wstring bundleFolder)
        : log(console), bundle(std::move(bundleFolder))
    {
    }

    win32::RunLog log;
    win32::Win32FileSystem files;
    win32::FolderBundle bundle;
    win32::Win32Registry registry;
    win32::Win32Launcher launcher;
    win32::Win32GuiSession gui;
    win32::Win32Pause pause;
    win32::Win32Firewall firewall;
    win32::Win32AutomaticService service{win32::Widen(kServiceName)};
    win32::Win32CredentialReader credentials;
    win32::Win32Calendar calendar;
    Platform platform{files,    bundle,  registry,    launcher, gui,      pause,
                      log,      log,     firewall,    service,  credentials, calendar,
                      win32::ProcessTag()};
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
    Adapters machine(console, win32::BundleFolder(options.credenciais));
    const RunContext context{win32::RunningAsLocalSystem(), win32::InServiceSession()};
    if (options.log) {
        const std::string config = UnattendedConfigFolder(options, machine.files, machine.registry, context);
        if (const std::optional<int> refused = OpenLog(*options.log, config, machine.log, console))
            return *refused;
    }
    const int code = RunUnattended(options, machine.platform, context);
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
    Adapters machine(console, {});  // the way back reads no credentials
    if (options.log) {
        const std::string config = RemovalConfigFolder(options, machine.files, machine.registry);
        if (const std::optional<int> refused = OpenLog(*options.log, config, machine.log, console))
            return *refused;
    }
    return RunUnattendedRemoval(options, machine.platform);
}

int RunCheck(const UnattendedOptions& options, win32::ConsoleOutput& console)
{
    const win32::ComScope com(kComModel);
    Adapters machine(console, {});  // the check reads the config folder's files, no bundle
    const RunContext context{win32::RunningAsLocalSystem(), win32::InServiceSession()};
    if (options.log) {
        const std::string config = RemovalConfigFolder(options, machine.files, machine.registry);
        if (const std::optional<int> refused = OpenLog(*options.log, config, machine.log, console))
            return *refused;
    }
    return RunUnattendedCheck(options, machine.platform, context);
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
