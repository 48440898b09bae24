// The DLL search of an elevated program, and functions of system DLLs that only one action
// needs, loaded from System32 when that action first runs so that starting the window does
// not pay for them.
#pragma once

#include <windows.h>

namespace prumo::win32 {

// Limits the DLL search to System32 (SetDefaultDllDirectories). Windows 7 without update
// KB2533623 and Vista lack that call: there the current folder is taken out of the search
// instead, and SystemModule loads by full path.
void RestrictDllSearch();

// A System32 DLL, loaded by its full path when first asked for and kept loaded; null with the
// thread's last error set.
HMODULE SystemModule(const wchar_t* dll);

// A function of a System32 DLL, looked up when first asked for and kept; null with the
// thread's last error set.
void* SystemProcedure(const wchar_t* dll, const char* name);

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name)
{
    return reinterpret_cast<Function>(SystemProcedure(dll, name));
}

// A function of the common controls (comctl32.dll), which only the window uses: loaded by its
// name, as an import would be, so that the manifest's version 6 is the one loaded, and only
// when the window first asks, so that a run without a window loads neither it nor the display
// driver it brings in. Null with the thread's last error set.
void* CommonControlsProcedure(const char* name);

template <typename Function>
Function CommonControlsFunction(const char* name)
{
    return reinterpret_cast<Function>(CommonControlsProcedure(name));
}

}  // namespace prumo::win32
