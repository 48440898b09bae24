// Functions of system DLLs that only one action needs, loaded from System32 when that action
// first runs, so that starting the window does not pay for them.
#pragma once

#include <windows.h>

namespace prumo::win32 {

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name)
{
    HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace prumo::win32
