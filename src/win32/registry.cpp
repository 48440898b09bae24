/*
 * Writes a REG_SZ value under HKEY_CURRENT_USER, creating the key when it is missing. It reports
 * the failing step together with the registry's own status as the error.
 */
#include "registry.h"

#include <windows.h>

#include "handles.h"
#include "text.h"

namespace prumo::win32 {

RegistryFailure Win32Registry::SetCurrentUserString(const std::string& key, const std::string& name,
                                                    const std::string& data)
{
    // Registry calls return their error code rather than setting the last error.
    HKEY raw = nullptr;
    if (const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr,
                                               REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &raw, nullptr);
        status != ERROR_SUCCESS)
        return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(status))};
    const UniqueKey opened(raw);

    const std::wstring value = Widen(data);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));  // the terminating zero counts
    if (const LSTATUS status = RegSetValueExW(opened.get(), Widen(name).c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(value.c_str()), bytes);
        status != ERROR_SUCCESS)
        return {RegistryFailure::Step::SetValue, Error(static_cast<DWORD>(status))};
    // An empty RegistryFailure means both steps succeeded.
    return {};
}

}  // namespace prumo::win32
