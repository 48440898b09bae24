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
// The value OpenVPN's installer gives OpenVPN GUI, which a save aligns with ours; no other value
// is ever changed (a journal naming another is not acted on).
inline constexpr char kInstallerRunValue[] = "OpenVPN-GUI";

// Whether a Run value's name is one a save or removal may change: ours or the installer's.
bool IsRunValueOfOurs(std::string_view name);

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

// The program that is the same file as `executable` (the administrator's, full), whatever the
// path's spelling ("..", short 8.3 names, case). A program path comes from Run values that other
// accounts may write: it is compared as text, made absolute, first; and it is opened (its long
// name and its identity asked for) only when it lies on one of this machine's fixed disks and
// names no device. A share ("\\host\share\..."), a device or a pipe path is never opened: this
// elevated process would hand the host its account's credentials.
ProgramMatch SameProgramFile(FileSystem& files, std::string executable);

// The installer's Run value (kInstallerRunValue), other than ours (`ownName`), when it starts the
// same OpenVPN GUI either without arguments (as the installer registers it) or with --connect
// and one of this tool's profiles (left by an earlier setup). At log-on it and ours race for the
// session: whichever instance starts first wins, and the other's --connect is lost. Giving it
// our command makes either winner connect the profile. Every other value is left alone.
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
