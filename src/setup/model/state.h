// The setup state: what the main window knows about the installation being prepared.
// The window owns one and shows its fields in its controls; the unattended run fills one
// from the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roles.h"
#include "setup/ports/file_system.h"
#include "setup/ports/registry.h"

namespace prumo {

struct SetupState {
    // What the user typed or chose: OpenVPN GUI's executable, the server's address (clients
    // only) and the port.
    std::string executablePath;
    std::string serverAddress;
    std::string port = "8899";

    // Which option of the role group is checked, as an index into kRoleOptions.
    std::optional<std::size_t> checkedOption;

    std::string installRoot;      // the installation root, holding bin and config
    std::string rootDerivedFrom;  // the executable path installRoot was last derived from
    std::string clientId;         // lower-cased caption of the last client chosen
    std::int32_t credentialIndex = 0;  // credential index of the last client chosen

    // Where the log-on start goes: the account's Run key, or the machine's (every account).
    Hive autostartHive = Hive::CurrentUser;
    // False where nobody is logged on to see it (a service's session): OpenVPN GUI is not
    // started; the profile connects at the next log-on.
    bool startGui = true;
    // The role is run by OpenVPN's automatic service from its automatic-start folder, from
    // boot, instead of by OpenVPN GUI at log-on.
    bool runByService = false;

    // What the window shows, derived by the operations below.
    bool addressVisible = false;  // the server address and its label
    bool browseEnabled = true;    // the button that browses for the executable

    bool ServerChecked() const { return checkedOption == kServerOption; }
};

// Run on every click in the role group; `clicked` is the option clicked, or nothing for a
// click on the group's own background.
void ChooseRole(SetupState& state, std::optional<std::size_t> clicked);

// Run when the open-file dialog was confirmed with `chosen`. The executable path shows the
// new file even when the root cannot be derived from it (SetupError); the root then keeps
// its earlier value.
void ChooseExecutable(SetupState& state, const std::string& chosen, FileSystem& files);

// A path typed in the field is used as a browsed one would be: when the field differs from
// the path the root was last derived from, the root is derived from the field. Throws
// SetupError, as browsing does, when the folder is unusable; the root then stays.
void UseTypedExecutable(SetupState& state, FileSystem& files);

}  // namespace prumo
