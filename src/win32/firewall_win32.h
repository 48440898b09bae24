// Windows Firewall with Advanced Security, through its COM classes (NetFwPolicy2).
#pragma once

#include "setup/ports/firewall.h"

namespace prumo::win32 {

// COM is initialised, apartment-threaded, on the calling thread for as long as the rules are
// open (or used as the thread already has it), and everything is released when they close.
class Win32Firewall : public Firewall {
public:
    SystemError Open(std::unique_ptr<FirewallRules>& rules) override;
};

}  // namespace prumo::win32
