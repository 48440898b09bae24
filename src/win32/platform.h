// The registry, program launching, the pause and message boxes, on the real system.
#pragma once

#include <windows.h>

#include "setup/platform.h"

namespace prumo::win32 {

// Writes strings under HKEY_CURRENT_USER and reports which step failed.
class Win32Registry : public Registry {
public:
    Failure SetCurrentUserString(const std::string& key, const std::string& name, const std::string& data) override;
};

// Starts a program through the shell and returns without waiting for it.
class Win32Launcher : public Launcher {
public:
    SystemError Launch(const std::string& executable, const std::string& parameters) override;
};

class Win32Pause : public Pause {
public:
    void Sleep(unsigned milliseconds) override;
};

class Win32MessageBoxes : public MessageBoxes {
public:
    // The owner becomes the box's owner window; MessageBoxW accepts null for a box with none.
    explicit Win32MessageBoxes(HWND owner) : owner_(owner) {}
    void Show(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    HWND owner_;
};

}  // namespace prumo::win32
