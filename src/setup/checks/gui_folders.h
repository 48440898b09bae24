// The folders OpenVPN GUI lists profiles from, found as it finds them at its start, and
// whether a profile's folder is among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/ports/file_system.h"
#include "setup/ports/openvpn_gui.h"
#include "setup/ports/registry.h"

namespace prumo {

// OpenVPN GUI's own settings of the account it runs as (HKEY_CURRENT_USER, or that account's
// hive under HKEY_USERS).
inline constexpr char kGuiSettingsKey[] = "Software\\OpenVPN-GUI";
inline constexpr char kConfigDirValue[] = "config_dir";
// Where OpenVPN GUI, and OpenVPN's automatic service (under the installer's key), write each
// profile's log, "<folder>\<profile without .ovpn>.log".
inline constexpr char kLogDirValue[] = "log_dir";
inline constexpr char kDefaultAccountLogFolder[] = "%USERPROFILE%\\OpenVPN\\log";
// The account's folder when the account names none; environment variables are expanded.
inline constexpr char kDefaultAccountFolder[] = "%USERPROFILE%\\OpenVPN\\config";
// Where Windows records each account's profile folder, its USERPROFILE (under the account's SID).
inline constexpr char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
inline constexpr char kProfilePathValue[] = "ProfileImagePath";
// Keys of an account's hive with its environment: the values its log-on set, and its own
// variables.
inline constexpr char kLogOnEnvironmentKey[] = "Volatile Environment";
inline constexpr char kAccountEnvironmentKey[] = "Environment";

struct GuiFolders {
    std::string machine;  // HKLM\SOFTWARE\OpenVPN config_dir, or the installation's config
    std::string account;  // HKCU\Software\OpenVPN-GUI config_dir, or the account's own
    // The desktop's account ("EMPRESA\ana", else its SID) when OpenVPN GUI runs as another
    // account than this process; empty when it runs as this one.
    std::string otherAccount;
    // The account's folder names a variable of the other account's environment that its hive
    // does not tell: where it points is not known, and `account` stays as written.
    bool accountUnknown = false;
    // A config_dir that is not a full path once expanded ("perfis", "D:perfis", "\\perfis"):
    // OpenVPN GUI takes it from whatever folder it was started in, so where it looks is not
    // known. As written; that folder (`machine` or `account`, as written too) lists nothing.
    std::string notFull;
    bool machineNotFull = false;
};

// Where OpenVPN GUI looks for profiles. The machine's folder is config_dir under the
// installer's key, else "config" in the folder the installer recorded there, else in
// C:\Program Files\OpenVPN. The account's is config_dir under its own settings key, else
// %USERPROFILE%\OpenVPN\config, with environment variables expanded as OpenVPN GUI sees
// them (in both, as OpenVPN GUI expands them). Full paths are made canonical; one that is not
// full is not known. OpenVPN GUI runs as the person at the desktop: when that is
// another account than this process's, the account's folder is read from that account's hive,
// USERPROFILE is its profile folder and the other variables come from its hive's environment.
GuiFolders FindGuiFolders(Registry& registry, GuiSession& gui, FileSystem& files);

// The folder OpenVPN GUI writes its profiles' logs to, for the account it runs as (log_dir
// under its settings, else %USERPROFILE%\OpenVPN\log), expanded as for that account; nothing
// when a variable in it is not known.
std::optional<std::string> GuiLogFolder(Registry& registry, GuiSession& gui);

// The folder OpenVPN's automatic service writes its profiles' logs to: log_dir under the
// installer's key, expanded, else the installation's "log" folder.
std::string ServiceLogFolder(Registry& registry, GuiSession& gui, const std::string& root);

// Whether OpenVPN GUI lists the profiles of `folder` (absolute): it is one of its folders or
// a folder directly inside one (every version looks one level down), in any case. A folder
// that is not known lists nothing.
bool GuiLists(const GuiFolders& gui, std::string_view folder);

// The warning shown when OpenVPN GUI would not find `profile` ("cliente3.ovpn"), written to
// `folder`; nothing when it would.
std::optional<std::string> UnlistedProfileText(const GuiFolders& gui, std::string_view folder,
                                               std::string_view profile);

}  // namespace prumo
