// The registry on the real system, in its 64-bit view: the current account's hive, the
// machine's, and another logged-on account's under HKEY_USERS.
#pragma once

#include "setup/ports/registry.h"

namespace prumo::win32 {

class Win32Registry : public Registry {
public:
    std::vector<std::pair<std::string, std::string>> ReadStrings(const Hive& hive, const std::string& key) override;
    RegistryFailure CheckWritable(const Hive& hive, const std::string& key) override;
    RegistryFailure SetString(const Hive& hive, const std::string& key, const std::string& name,
                              const std::string& data) override;
    RegistryFailure DeleteValue(const Hive& hive, const std::string& key, const std::string& name) override;
    bool Loaded(const Hive& hive) override;
    std::string CurrentUserSid() override;
};

}  // namespace prumo::win32
