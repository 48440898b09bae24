// Starting programs: through the shell, as Explorer would, or run to their end.
#pragma once

#include "setup/machine.h"

namespace prumo::win32 {

class Win32Launcher : public Launcher {
public:
    SystemError Launch(const std::string& executable, const std::string& parameters) override;
    std::optional<std::string> StartedDirectlyBecause() override { return directReason_; }
    RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) override;

private:
    SystemError StartProgram(const std::string& executable, const std::string& parameters);
    RunResult RunToEnd(const std::string& executable, const std::string& parameters, unsigned timeoutMs);

    std::optional<std::string> directReason_;
};

}  // namespace prumo::win32
