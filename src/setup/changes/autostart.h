// The log-on start: the Run value that starts OpenVPN GUI with the saved profile, and
// OpenVPN GUI's own Run value beside ours.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/ports/file_system.h"
#include "setup/ports/registry.h"

namespace prumo {

// Where the log-on start is written, under the account's or the machine's hive.
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "OpenVPN";

// The Run key as a failure to create it names it: the key alone under the account's own or
// the machine's hive, as it always has; with its hive under another account's.
std::string RunKeyInMessages(const Hive& hive);

// The text of a failure to change a Run value of the hive: to set `name` (the key could not be
// created, or the data set), or to delete it.
std::string RunValueFailureText(const RegistryFailure& failure, const Hive& hive, std::string_view name,
                                bool deleting);

// " --connect <profile>": what OpenVPN GUI is started with.
std::string LaunchParameters(bool server, std::string_view clientId);

// The log-on command: the executable in double quotes, so that a path with spaces cannot
// be taken for a shorter program, then the launch parameters.
std::string AutostartCommand(std::string_view executable, bool server, std::string_view clientId);

// Whether a program's path, as a command names it, is the OpenVPN GUI in question.
using ProgramMatch = std::function<bool(std::string_view program)>;

// The program whose path reads the same, case folded as the file system folds it.
ProgramMatch SameProgramText(std::string executable);

// The program that is the same file, whatever the path's spelling ("..", short names, case):
// by the file's identity where it can be opened, else by the paths made absolute.
ProgramMatch SameProgramFile(FileSystem& files, std::string executable);

// The Run values, other than ours (`ownName`), that start the same OpenVPN GUI either
// without arguments (as its installer registers it) or with --connect and one of this
// tool's profiles (left by an earlier setup). At log-on such a value and ours race for the
// session: whichever instance starts first wins, and the other's --connect is lost. Giving
// them our command makes either winner connect the profile. Every other value is left alone.
std::vector<std::string> CompetingRunValues(const std::vector<std::pair<std::string, std::string>>& values,
                                            std::string_view ownName, const ProgramMatch& isGui);
std::vector<std::string> CompetingRunValues(const std::vector<std::pair<std::string, std::string>>& values,
                                            std::string_view ownName, std::string_view executable);

// Whether the command starts that OpenVPN GUI with nothing (as its installer registers it)
// or with --connect and one of this tool's profiles (as this tool's Run value does).
bool StartsOpenVpnGui(std::string_view command, const ProgramMatch& isGui);
bool StartsOpenVpnGui(std::string_view command, std::string_view executable);

// Whether the command starts that OpenVPN GUI with --connect and that profile, as this
// tool's Run value does.
bool ConnectsProfile(std::string_view command, const ProgramMatch& isGui, std::string_view profile);

}  // namespace prumo
