#include "unattended_main.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "setup/changes/automatic_service.h"
#include "setup/commands/command_line.h"
#include "setup/commands/remove.h"
#include "setup/commands/unattended.h"
#include "setup/model/paths.h"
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

// A folder the /log file must not land in, and the refusal that says so ({} the log, the folder).
struct NoLogIn {
    std::string folder;
    const char* refusal;
};

// The folders a log must stay out of: the installation's config (empty when the run changes
// none), its automatic-start folder, from which OpenVPN's service would run it as a profile, and
// the bundle's, whose items it would spoil.
std::vector<NoLogIn> FoldersWithoutLog(const std::string& config, Platform& platform, const std::string& bundle)
{
    std::vector<NoLogIn> folders;
    if (!config.empty()) {
        folders.push_back({config, texts::kLogInConfig});
        const std::string root(FolderPart(config));
        const std::string autostart = AutostartFolder(platform.registry, platform.gui, root);
        if (IsFullPath(autostart))
            folders.push_back({autostart, texts::kLogInConfig});
    }
    folders.push_back({bundle, texts::kLogInBundle});
    return folders;
}

// Opens the /log file, which must not land in any of `folders` (compared as the files they are,
// whatever the spelling: short names, a SUBST or mapped drive), nor be a file of another name.
// A usage error's exit code when it cannot be.
std::optional<int> OpenLog(const std::string& path, const std::vector<NoLogIn>& folders, win32::RunLog& log,
                           win32::ConsoleOutput& console)
{
    for (const NoLogIn& folder : folders) {
        if (!folder.folder.empty() && win32::IsInsideFolder(win32::Widen(path), win32::Widen(folder.folder)))
            return Usage(console, FillIn(folder.refusal, {path, folder.folder}));
    }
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
    const std::wstring bundle = win32::BundleFolder(options.credenciais);
    Adapters run(console, bundle);
    const RunContext context{win32::RunningAsLocalSystem(), win32::InServiceSession()};
    if (options.log) {
        const std::string config = UnattendedConfigFolder(options, run.platform.files, run.platform.registry, context);
        if (const std::optional<int> refused =
                OpenLog(*options.log, FoldersWithoutLog(config, run.platform, win32::Narrow(bundle)), run.log, console))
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
        const std::vector<NoLogIn> folders =
            FoldersWithoutLog(config, run.platform, win32::Narrow(win32::BundleFolder(options.credenciais)));
        if (const std::optional<int> refused = OpenLog(*options.log, folders, run.log, console))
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
        const std::vector<NoLogIn> folders =
            FoldersWithoutLog(config, run.platform, win32::Narrow(win32::BundleFolder(options.credenciais)));
        if (const std::optional<int> refused = OpenLog(*options.log, folders, run.log, console))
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
