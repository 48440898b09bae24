// The registry on the real system, in its 64-bit view.
#pragma once

#include "setup/machine.h"

namespace prumo::win32 {

class Win32Registry : public Registry {
public:
    std::vector<std::pair<std::string, std::string>> ReadStrings(Hive hive, const std::string& key) override;
    RegistryFailure CheckWritable(Hive hive, const std::string& key) override;
    RegistryFailure SetString(Hive hive, const std::string& key, const std::string& name,
                              const std::string& data) override;
    RegistryFailure DeleteValue(Hive hive, const std::string& key, const std::string& name) override;
};

}  // namespace prumo::win32
