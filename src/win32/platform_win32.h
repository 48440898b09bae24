// The machine as the setup logic reaches it on Windows: every Win32 adapter, made once, and the
// Platform over them. The window, the unattended run and the tools that run a save all build it
// here.
#pragma once

#include <string>

#include "access_rights_win32.h"
#include "clock_win32.h"
#include "credential_bundle_win32.h"
#include "credential_reader_win32.h"
#include "file_system_win32.h"
#include "firewall_win32.h"
#include "launcher_win32.h"
#include "openvpn_gui_win32.h"
#include "registry_win32.h"
#include "service_win32.h"
#include "setup/ports/platform.h"

namespace prumo::win32 {

class Win32Machine {
public:
    // The run tells a person its messages through `messages` (the window's boxes, or the
    // unattended run's log) and its steps through `log`; the bundle's items are read from
    // `bundleFolder` (see BundleFolder).
    Win32Machine(MessageBoxes& messages, Log& log, std::wstring bundleFolder);
    Win32Machine(const Win32Machine&) = delete;
    Win32Machine& operator=(const Win32Machine&) = delete;

    Platform& platform() { return platform_; }

private:
    Win32FileSystem files_;
    FolderBundle bundle_;
    Win32Registry registry_;
    Win32Launcher launcher_;
    Win32GuiSession gui_;
    Win32Pause pause_;
    Win32Firewall firewall_;
    Win32AutomaticService service_;
    Win32CredentialReader credentials_;
    Win32Calendar calendar_;
    Win32AccessRights rights_;
    Platform platform_;
};

}  // namespace prumo::win32
