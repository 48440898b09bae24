/*
 * Adapters on the real system for writing a current-user registry string, starting a program
 * through the shell, pausing, and showing a message box. Launch loads ShellExecuteW from
 * shell32.dll at run time. It turns the shell's result into a system error, preferring the
 * thread's last error over the shell's own small codes.
 */
#include "platform.h"

#include <shellapi.h>

#include "handles.h"
#include "system.h"
#include "text.h"

namespace prumo::win32 {

Registry::Failure Win32Registry::SetCurrentUserString(const std::string& key, const std::string& name,
                                                      const std::string& data)
{
    HKEY raw = nullptr;
    // The key is created when missing or opened when present, with only the right to set values.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return Failure::CreateKey;
    const UniqueKey opened(raw);

    const std::wstring value = Widen(data);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));  // the terminating zero counts
    if (RegSetValueExW(opened.get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       bytes) != ERROR_SUCCESS)
        return Failure::SetValue;
    return Failure::None;
}

SystemError Win32Launcher::Launch(const std::string& executable, const std::string& parameters)
{
    const auto shellExecute = SystemFunction<decltype(&ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    if (!shellExecute)
        return LastError();
    // Clearing the last error first lets a failure that sets none be told apart from one that
    // does.
    SetLastError(ERROR_SUCCESS);
    const auto result = reinterpret_cast<INT_PTR>(shellExecute(nullptr, nullptr, Widen(executable).c_str(),
                                                               Widen(parameters).c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; anything from 0 to 32 is an error code.
    if (result > 32)
        return {};
    const DWORD last = GetLastError();
    if (last != ERROR_SUCCESS)
        return Error(last);
    // Without a last error, the shell's own code says what went wrong.
    switch (result) {
    case 0:
    case SE_ERR_OOM: return Error(ERROR_NOT_ENOUGH_MEMORY);
    case SE_ERR_SHARE: return Error(ERROR_SHARING_VIOLATION);
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return Error(ERROR_NO_ASSOCIATION);
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return Error(ERROR_DDE_FAIL);
    case SE_ERR_DLLNOTFOUND: return Error(ERROR_DLL_NOT_FOUND);
    // The remaining codes, such as 2, 3, 5 and 11, share their values with the system's error
    // codes and pass through unchanged.
    default: return Error(static_cast<DWORD>(result));  // file or path not found, access denied, bad format
    }
}

void Win32Pause::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

void Win32MessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    // The flags go to MessageBoxW as given and choose its buttons and icon.
    MessageBoxW(owner_, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

}  // namespace prumo::win32
