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
    static const auto shellExecute = SystemFunction<decltype(&ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    if (!shellExecute)
        return LastError();
    SetLastError(ERROR_SUCCESS);
    const auto result = reinterpret_cast<INT_PTR>(shellExecute(nullptr, nullptr, Widen(executable).c_str(),
                                                               Widen(parameters).c_str(), nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return {};
    // The shell's own codes below 32 match the system's for the common cases (file or path
    // not found, access denied); the thread's last error is more precise when it is set.
    const DWORD last = GetLastError();
    return Error(last != ERROR_SUCCESS ? last : result == 0 ? ERROR_NOT_ENOUGH_MEMORY : static_cast<DWORD>(result));
}

void Win32Pause::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

void Win32MessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxW(owner_, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

}  // namespace prumo::win32
