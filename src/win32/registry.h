// The registry on the real system.
#pragma once

#include "setup/machine.h"

namespace prumo::win32 {

class Win32Registry : public Registry {
public:
    RegistryFailure SetCurrentUserString(const std::string& key, const std::string& name,
                                         const std::string& data) override;
};

}  // namespace prumo::win32
