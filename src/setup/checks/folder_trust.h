// Whether a folder the tool writes to, reads from or runs a program from deserves trust: only
// the machine's administrators may change what is in it. An elevated tool that writes keys
// where any user may plant a file, reads a bundle any user may replace, or starts OpenVPN GUI
// from a folder any user may write, hands that user the administrator's power.
#pragma once

#include <optional>
#include <string>

#include "setup/ports/access_rights.h"

namespace prumo {

// Well-known accounts that may change such folders.
inline constexpr char kSystemSid[] = "S-1-5-18";
inline constexpr char kAdministratorsSid[] = "S-1-5-32-544";
inline constexpr char kTrustedInstallerSid[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The account, other than SYSTEM, Administrators, TrustedInstaller, a domain's or forest's
// administrators and `thisAccount` (the administrator running the tool), that owns the folder
// or may change what is in it, for people; nothing when there is none. Denying entries are not
// weighed: an account allowed to write is named even if another entry might deny it.
std::optional<std::string> UntrustedWriter(const Security& security, const std::string& thisAccount);

// Why the folder does not deserve trust, as a refusal's reason names it (the account that may
// change it, or why its rights could not be read); nothing when it does.
std::optional<std::string> FolderTrustProblem(AccessRights& rights, const std::string& folder);

}  // namespace prumo
