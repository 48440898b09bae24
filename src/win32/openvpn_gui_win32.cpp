/*
 * Looks at OpenVPN GUI in this log-on session from outside. It checks whether its semaphore exists
 * and whether its hidden window is up, reads the major and minor version from a program file's
 * version resource, expands environment variables, and compares the desktop's account with this
 * process's own. The methods share no state. The version functions are loaded at run time, and
 * their absence only means no version is given.
 */
#include "openvpn_gui_win32.h"

#include <windows.h>

#include <vector>

#include "account.h"
#include "handles.h"
#include "system_dlls.h"
#include "text.h"

namespace prumo::win32 {

bool Win32GuiSession::InstanceRunning()
{
    // The first instance of a session creates the semaphore and holds it while it runs. One
    // this process may not open is there all the same.
    const UniqueHandle semaphore(OpenSemaphoreW(SYNCHRONIZE, FALSE, kGuiSemaphore));
    return semaphore != nullptr || GetLastError() == ERROR_ACCESS_DENIED;
}

// Only the window class is matched, in any process of the desktop; no title is compared.
bool Win32GuiSession::InstanceReady() { return FindWindowW(kGuiWindowClass, nullptr) != nullptr; }

std::optional<FileVersion> Win32GuiSession::VersionOf(const std::string& executable)
{
    // If any one of the three version functions cannot be loaded, no version is reported and the
    // caller gets no error.
    const auto size = loaded::GetFileVersionInfoSizeW();
    const auto info = loaded::GetFileVersionInfoW();
    const auto query = loaded::VerQueryValueW();
    if (!size || !info || !query)
        return std::nullopt;

    const std::wstring path = Widen(executable);
    DWORD ignored = 0;
    // The size covers the whole version resource; zero means the file has none or could not be
    // read.
    const DWORD bytes = size(path.c_str(), &ignored);
    if (bytes == 0)
        return std::nullopt;
    std::vector<BYTE> block(bytes);
    if (!info(path.c_str(), 0, bytes, block.data()))
        return std::nullopt;
    void* fixed = nullptr;
    UINT length = 0;
    // The root path asks for the fixed VS_FIXEDFILEINFO block, and a block shorter than that
    // structure is refused before the cast.
    if (!query(block.data(), L"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return FileVersion{HIWORD(version->dwFileVersionMS), LOWORD(version->dwFileVersionMS)};
}

std::string Win32GuiSession::Expand(const std::string& text)
{
    const std::wstring wide = Widen(text);
    std::wstring expanded(MAX_PATH, L'\0');
    for (;;) {
        // When needed exceeds the buffer, it is the size to ask for, so the buffer grows to it and
        // the call repeats. For example, a 300-character result needs 301, more than 260. Zero is
        // a failure, and the text comes back unexpanded.
        const DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0)
            return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);  // the count takes in the terminating zero
            return Narrow(expanded);
        }
        expanded.resize(needed);
    }
}

std::optional<Account> Win32GuiSession::OtherDesktopAccount()
{
    const std::wstring desktop = DesktopAccountSid();
    const std::wstring own = CurrentUserSid();
    // No account is given when either SID is unknown or both are the same, so only a different
    // desktop account yields one.
    if (desktop.empty() || own.empty() || desktop == own)
        return std::nullopt;
    return Account{Narrow(desktop), Narrow(AccountName(desktop))};
}

}  // namespace prumo::win32
