// A role run by OpenVPN's automatic service (OpenVPNService) from its automatic-start
// folder, from boot, instead of by OpenVPN GUI at log-on; and the way back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_set.h"
#include "setup/model/state.h"
#include "setup/ports/file_system.h"
#include "setup/ports/log.h"
#include "setup/ports/message_boxes.h"
#include "setup/ports/openvpn_gui.h"
#include "setup/ports/registry.h"
#include "setup/ports/service.h"

namespace prumo {

// OpenVPN's automatic service, and the folder it starts profiles from: the installer's value
// under HKLM\SOFTWARE\OpenVPN, or this folder of the installation.
inline constexpr char kServiceName[] = "OpenVPNService";
inline constexpr char kAutostartFolderValue[] = "autostart_config_dir";
inline constexpr char kAutostartFolder[] = "\\config-auto";

// How long the service is waited for, at most. OpenVPN's service stops each of its OpenVPN
// processes before it reports stopped; it reports running as soon as it has started them.
inline constexpr unsigned kServiceStopWaitMs = 30000;
inline constexpr unsigned kServiceRunWaitMs = 20000;

// What went wrong with the service, in the words of the warnings: one of the kService texts,
// with the system's reason after it.
std::string ServiceFailureText(const ServiceFailure& failure);

// The folder the service starts profiles from, read as the service reads it: the one the
// installer recorded (HKLM\SOFTWARE\OpenVPN autostart_config_dir), environment variables
// expanded, or config-auto in the installation. It may be a relative path, which the service
// would not find: callers check.
std::string AutostartFolder(Registry& registry, GuiSession& gui, const std::string& root);

// What a save or removal of the installation at `root` may touch, and so what a journal found
// there may name: its config folder, the automatic-start folder when it is a full path, and the
// Run values of that OpenVPN GUI.
SetScope ScopeOf(const std::string& root, const std::string& autostartFolder, const std::string& executable);

// Where the role's profile goes and what of an earlier setup goes, decided before anything
// changes.
struct ProfilePlacement {
    std::string path;                  // where the profile is written
    std::vector<std::string> leaving;  // profiles of ours that leave in the same set
    bool tookBackFromService = false;  // the role's profile leaves the automatic-start folder
};

// The automatic-start folder when the service runs the role, the config folder otherwise.
// A copy of the profile in the other folder (left by an earlier save) leaves in the same set,
// so that OpenVPN GUI and the service never both run the role; with the service, so do the
// other roles' profiles of ours there: one always-on role. Throws SetupError for what would
// stop the save: the automatic-start folder missing, not a full path, or config itself, a
// profile that cannot be removed.
ProfilePlacement PlaceProfile(const SetupState& state, const std::string& profileName, Registry& registry,
                              GuiSession& gui, FileSystem& files);

// With the service, once the set is in place: the service is set to start with the system
// and restarted, so that it starts the profile now. False, with the warning saying what
// failed and how to start the service by hand shown, when that failed.
bool HandToService(const ProfilePlacement& placement, const std::string& profile, AutomaticService& service,
                   MessageBoxes& messages, Log& log);

// The service, when it runs, restarted so that the tunnels it keeps for profiles no longer
// in its folder end; `note` is logged after a restart. True when it was restarted, did not
// run, or is not installed (then nothing ran them); false when it could not be restarted,
// with the warning `warning` shown ({} `subject`, then what went wrong).
bool RestartIfRunning(AutomaticService& service, MessageBoxes& messages, Log& log, const char* warning,
                      std::string_view subject, const std::string& note);

// Without the service, once the set is in place: when the save took the profile back from
// the automatic-start folder, the service, if it runs, is restarted to end the tunnel it
// keeps for the old copy. False, with the warning shown, when that failed.
bool EndServiceTunnel(const ProfilePlacement& placement, const std::string& profile, AutomaticService& service,
                      MessageBoxes& messages, Log& log);

}  // namespace prumo
