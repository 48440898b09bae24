// Who may change a folder or file on the real system: its owner and access list, read with
// GetNamedSecurityInfoW, and the accounts they name looked up.
#pragma once

#include "setup/ports/access_rights.h"

namespace prumo::win32 {

class Win32AccessRights : public AccessRights {
public:
    SystemError Read(const std::string& path, Security& security) override;
    std::string ThisAccountSid() override;
};

}  // namespace prumo::win32
