// Starting a program through the shell, as Explorer would.
#pragma once

#include "setup/machine.h"

namespace prumo::win32 {

class Win32Launcher : public Launcher {
public:
    SystemError Launch(const std::string& executable, const std::string& parameters) override;
};

}  // namespace prumo::win32
