// OpenVPN GUI in this log-on session, seen from outside: its session semaphore, its hidden
// window, the version of its program file, and the account it runs as.
#pragma once

#include "openvpn_gui_protocol.h"
#include "setup/ports/openvpn_gui.h"

namespace prumo::win32 {

class Win32GuiSession : public GuiSession {
public:
    bool InstanceRunning() override;
    bool InstanceReady() override;
    std::optional<FileVersion> VersionOf(const std::string& executable) override;
    std::string Expand(const std::string& text) override;
    // The desktop's account against the process's own, by their SIDs (see DesktopAccountSid).
    std::optional<Account> OtherDesktopAccount() override;
};

}  // namespace prumo::win32
