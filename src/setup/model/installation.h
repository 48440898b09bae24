// The OpenVPN installation the tool looks for: where the installer records it, its default
// place, and the program it must be given.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/ports/file_system.h"
#include "setup/ports/registry.h"
#include "state.h"

namespace prumo {

inline constexpr char kDefaultRoot[] = "C:\\Program Files\\OpenVPN";
inline constexpr char kBinFolder[] = "\\bin";
inline constexpr char kExecutableName[] = "openvpn-gui.exe";

// Where the OpenVPN installer records its folder (HKEY_LOCAL_MACHINE, default value).
inline constexpr char kInstallerKey[] = "SOFTWARE\\OpenVPN";

// The values the installer recorded under kInstallerKey: in the machine's own view, or, where that
// has none, in the 32-bit view, where a 32-bit OpenVPN on 64-bit Windows records itself.
std::vector<std::pair<std::string, std::string>> InstallerValues(Registry& registry);

// One of them by name, in any case; empty when it is not there.
std::string InstallerValue(Registry& registry, std::string_view name);

// OpenVPN GUI's executable in an installation root: root, "\bin\openvpn-gui.exe".
std::string ExecutableOf(std::string_view root);

// Where OpenVPN may be installed, in the order they are tried: the folder the installer
// recorded (HKLM\SOFTWARE\OpenVPN), then the default one.
std::vector<std::string> InstallationCandidates(Registry& registry);

// Run once when the window is created: picks up OpenVPN GUI where the installer put it, or
// at its default place.
void DetectDefaultInstallation(SetupState& state, FileSystem& files, Registry& registry);

}  // namespace prumo
