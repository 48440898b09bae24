// The folders OpenVPN GUI lists profiles from, found as it finds them at its start, and
// whether a profile's folder is among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine.h"

namespace prumo {

// OpenVPN GUI's own settings of the account it runs as (HKEY_CURRENT_USER).
inline constexpr char kGuiSettingsKey[] = "Software\\OpenVPN-GUI";
inline constexpr char kConfigDirValue[] = "config_dir";
// The account's folder when the account names none; environment variables are expanded.
inline constexpr char kDefaultAccountFolder[] = "%USERPROFILE%\\OpenVPN\\config";

struct GuiFolders {
    std::string machine;  // HKLM\SOFTWARE\OpenVPN config_dir, or the installation's config
    std::string account;  // HKCU\Software\OpenVPN-GUI config_dir, or the account's own
};

// Where OpenVPN GUI looks for profiles. The machine's folder is config_dir under the
// installer's key, else "config" in the folder the installer recorded there, else in
// C:\Program Files\OpenVPN. The account's is config_dir under its own settings key, else
// %USERPROFILE%\OpenVPN\config, with environment variables expanded as OpenVPN GUI sees
// them. Both are made absolute.
GuiFolders FindGuiFolders(Registry& registry, GuiSession& gui, FileSystem& files);

// Whether OpenVPN GUI lists the profiles of `folder` (absolute): it is one of its folders or
// a folder directly inside one (every version looks one level down), in any case.
bool GuiLists(const GuiFolders& gui, std::string_view folder);

// The warning shown when OpenVPN GUI would not find `profile` ("cliente3.ovpn"), written to
// `folder`; nothing when it would.
std::optional<std::string> UnlistedProfileText(const GuiFolders& gui, std::string_view folder,
                                               std::string_view profile);

}  // namespace prumo
