/*
 * Recognises, in Run value commands, the OpenVPN GUI this tool starts and the arguments it is
 * given, and builds the command this tool writes. ArgumentsAfter splits a command into program and
 * arguments. A ProgramMatch, either a text comparison or a file comparison through FileSystem,
 * decides whether the program is that GUI. StartsOpenVpnGui, ConnectsProfile and
 * CompetingRunValues then judge the arguments, and the remaining functions word Run value failures
 * and build the log-on command.
 */
#include "autostart.h"

#include <optional>

#include "setup/model/config_files.h"
#include "setup/model/paths.h"
#include "setup/model/roles.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

std::string_view TrimBlanks(std::string_view text) { return Trimmed(text, " \t"); }

// What follows the program in a command, when the program is the one `isGui` matches:
// between quotes, or, unquoted, a path ending in ".exe" (as Windows tries them, shortest
// first); nothing when the command starts another program.
std::optional<std::string_view> ArgumentsAfter(std::string_view command, const ProgramMatch& isGui)
{
    // Quoted: the program is what lies between the first two quotes, and the arguments start right
    // after the closing one; an unclosed quote matches nothing.
    command = TrimBlanks(command);
    if (command.starts_with('"')) {
        const std::size_t close = command.find('"', 1);
        if (close == std::string_view::npos || !isGui(command.substr(1, close - 1)))
            return std::nullopt;
        return command.substr(close + 1);
    }
    // Each ".exe" is tried left to right, in any case, and accepted only at the end or before a
    // blank. In C:\a.exe.d\gui.exe --connect x, the first ".exe" is followed by a dot and skipped;
    // the second gives " --connect x" when isGui accepts the path.
    for (std::size_t end = 0; (end = AsciiLower(command).find(".exe", end)) != std::string::npos;) {
        // Moving end past ".exe" makes the next search start after it, so the loop always
        // advances.
        end += 4;
        const std::string_view rest = command.substr(end);
        if ((rest.empty() || rest.front() == ' ' || rest.front() == '\t') && isGui(command.substr(0, end)))
            return rest;
    }
    return std::nullopt;
}

bool IsOwnProfile(std::string_view name)
{
    // A name counts as ours when it equals, in any case, the profile file name of any role option.
    for (const RoleOption& option : kRoleOptions) {
        const Role role = RoleOfOption(option);
        if (SameIgnoringCase(name, ProfileFileName(role.server, role.clientId)))
            return true;
    }
    return false;
}

// The profile after "--connect", or nothing when the arguments are not that.
std::optional<std::string_view> ConnectedProfile(std::string_view arguments)
{
    arguments = TrimBlanks(arguments);
    constexpr std::string_view kConnect = "--connect";
    // The prefix is case-sensitive and must be followed by a blank: "--connectx" and a bare
    // "--connect" both give nothing.
    if (!arguments.starts_with(kConnect))
        return std::nullopt;
    const std::string_view profile = arguments.substr(kConnect.size());
    if (profile.empty() || (profile.front() != ' ' && profile.front() != '\t'))
        return std::nullopt;
    // The rest is returned whole, trimmed: "--connect  a b " gives "a b".
    return TrimBlanks(profile);
}

// Nothing, or "--connect" and one of this tool's profiles.
bool StartsNothingElse(std::string_view arguments)
{
    // Blank arguments count as starting nothing else.
    if (TrimBlanks(arguments).empty())
        return true;
    const std::optional<std::string_view> profile = ConnectedProfile(arguments);
    return profile && IsOwnProfile(*profile);
}

}  // namespace

ProgramMatch SameProgramText(std::string executable)
{
    // The matcher holds its own copy of the executable path.
    return [executable = std::move(executable)](std::string_view program) { return SamePathText(program, executable); };
}

bool IsRunValueOfOurs(std::string_view name)
{
    return SameIgnoringCase(name, kRunValue) || SameIgnoringCase(name, kInstallerRunValue);
}

ProgramMatch SameProgramFile(FileSystem& files, std::string executable)
{
    std::string executableLong;
    // When LongPath returns true, the executable's own spelling stands in for its long form.
    if (files.LongPath(executable, executableLong))
        executableLong = executable;
    // files is captured by reference, so the FileSystem must outlive the returned matcher.
    return [&files, executable = std::move(executable), executableLong = std::move(executableLong)](
               std::string_view program) {
        std::string full;
        // When FullFolderPath returns true, the program is only compared as text with the
        // executable.
        if (files.FullFolderPath(std::string(program), full))
            return SamePathText(program, executable);
        if (SamePathText(full, executable) || SamePathText(full, executableLong))
            return true;
        // Only a drive path on a fixed disk that names no device goes on to be opened; anything
        // else that failed the text comparisons is no match.
        if (!IsDrivePath(full) || NamesDevice(full) || !files.OnFixedDisk(full))
            return false;
        std::string programLong;
        // Long names are compared only when LongPath returns false for the program.
        if (!files.LongPath(full, programLong) && SamePathText(programLong, executableLong))
            return true;
        // File identities are compared last; an empty identity never matches, so two paths that
        // yield no identity are not taken as one file.
        const std::string identity = files.Identity(full);
        return !identity.empty() && identity == files.Identity(executable);
    };
}

bool StartsOpenVpnGui(std::string_view command, const ProgramMatch& isGui)
{
    const std::optional<std::string_view> arguments = ArgumentsAfter(command, isGui);
    // False when the program is another one, or when the arguments are neither empty nor --connect
    // with one of this tool's profiles.
    return arguments && StartsNothingElse(*arguments);
}

bool StartsOpenVpnGui(std::string_view command, std::string_view executable)
{
    return StartsOpenVpnGui(command, SameProgramText(std::string(executable)));
}

bool ConnectsProfile(std::string_view command, const ProgramMatch& isGui, std::string_view profile)
{
    const std::optional<std::string_view> arguments = ArgumentsAfter(command, isGui);
    const std::optional<std::string_view> connected = arguments ? ConnectedProfile(*arguments) : std::nullopt;
    // The profile is compared in any case, and the whole rest after --connect must equal it.
    return connected && SameIgnoringCase(*connected, profile);
}

std::vector<std::string> CompetingRunValues(const std::vector<std::pair<std::string, std::string>>& values,
                                            std::string_view ownName, const ProgramMatch& isGui)
{
    std::vector<std::string> competing;
    for (const auto& [name, command] : values) {
        // Only the installer's value name counts, and never when ownName is that name too.
        if (!SameIgnoringCase(name, ownName) && SameIgnoringCase(name, kInstallerRunValue) &&
            StartsOpenVpnGui(command, isGui))
            competing.push_back(name);
    }
    return competing;
}

std::vector<std::string> CompetingRunValues(const std::vector<std::pair<std::string, std::string>>& values,
                                            std::string_view ownName, std::string_view executable)
{
    return CompetingRunValues(values, ownName, SameProgramText(std::string(executable)));
}

std::string RunKeyInMessages(const Hive& hive)
{
    // Under any root but Users the key stands alone in messages; under Users its hive name comes
    // first.
    if (hive.root != Hive::Root::Users)
        return kRunKey;
    return HiveName(hive) + "\\" + kRunKey;
}

std::string RunValueFailureText(const RegistryFailure& failure, const Hive& hive, std::string_view name,
                                bool deleting)
{
    const std::string reason = WithoutTrailingStops(failure.error.text);
    // A delete failure is worded the same whatever the step. Otherwise a failed key creation names
    // the key, and any other failure names the value.
    if (deleting)
        return FillIn(texts::kFailedToDeleteValue, {name, reason});
    if (failure.step == RegistryFailure::Step::CreateKey)
        return FillIn(texts::kFailedToCreateKey, {RunKeyInMessages(hive), reason});
    return FillIn(texts::kFailedToSetData, {name, reason});
}

std::string LaunchParameters(bool server, std::string_view clientId)
{
    // Starts with a space, so it can follow the quoted executable directly.
    return " --connect " + ProfileFileName(server, clientId);
}

std::string AutostartCommand(std::string_view executable, bool server, std::string_view clientId)
{
    // For example, C:\p\gui.exe gives "C:\p\gui.exe" --connect followed by the profile file name.
    return "\"" + std::string(executable) + "\"" + LaunchParameters(server, clientId);
}

}  // namespace prumo
