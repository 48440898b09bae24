// Starting programs: through the shell, as Explorer would, or run to their end.
#pragma once

#include "setup/machine.h"

namespace prumo::win32 {

class Win32Launcher : public Launcher {
public:
    SystemError Launch(const std::string& executable, const std::string& parameters) override;
    RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) override;
};

}  // namespace prumo::win32
