// The shell that owns the desktop (Explorer): starting a program through it, so that the
// program runs as the person at the desktop, not elevated as this process.
#pragma once

#include <memory>
#include <string>

#include "handles.h"
#include "setup/text/errors.h"

namespace prumo::win32 {

struct DesktopShellThread;

// The shell that owns the desktop, reached on a thread of its own as soon as this is made, so
// that the calls that find it (to Explorer, slow on a busy machine) can overlap the save's own
// work; the thread ends once it has started a program, or when this goes.
class DesktopShell {
public:
    DesktopShell();
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // Asks the desktop's shell to start the program with its default action, shown normally,
    // in `folder` (IShellWindows::FindWindowSW(SWC_DESKTOP), then its view's
    // IShellDispatch2::ShellExecute), and waits for its answer, at most kAnswerWaitMs. Fails,
    // with the reason, where no shell window stands for the desktop (another shell, or Explorer
    // not running), it refuses, or it does not answer in time. Once only.
    SystemError Launch(const std::wstring& executable, const std::wstring& parameters, const std::wstring& folder);

    // How long a shell that does not answer is waited for: a hung Explorer must not hang a save.
    static constexpr DWORD kAnswerWaitMs = 20000;

private:
    std::shared_ptr<DesktopShellThread> shared_;
    UniqueHandle thread_;
    SystemError startError_;  // why there is no thread
};

}  // namespace prumo::win32
