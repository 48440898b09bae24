// Starting programs: through the desktop's shell, as Explorer would, or with the desktop
// account's token; or run to their end.
#pragma once

#include <memory>

#include "desktop_shell.h"
#include "setup/ports/launcher.h"

namespace prumo::win32 {

class Win32Launcher : public Launcher {
public:
    SystemError Launch(const std::string& executable, const std::string& parameters) override;
    void Prepare() override;
    std::optional<std::string> StartedDirectlyBecause() override { return directReason_; }
    RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) override;

private:
    SystemError StartProgram(const std::string& executable, const std::string& parameters);
    RunResult RunToEnd(const std::string& executable, const std::string& parameters, unsigned timeoutMs);

    std::optional<std::string> directReason_;
    // Reached for the next Launch; a used one is kept until then, or until this goes, so that
    // letting it go is not part of the launch.
    std::unique_ptr<DesktopShell> shell_;
    bool shellUsed_ = false;
};

}  // namespace prumo::win32
