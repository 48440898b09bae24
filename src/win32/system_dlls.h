// The DLL search of an elevated program, and every function the program takes from a system
// DLL at run time rather than importing it, in one table: what it is, where it comes from and
// why it is not imported. Each is looked up the first time it is asked for, with its DLL
// loaded from System32, and kept; the process's start loads none of them.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <oleauto.h>
#include <wincrypt.h>
#include <wtsapi32.h>

#include <type_traits>

namespace prumo::win32 {

// Limits the DLL search to System32 (SetDefaultDllDirectories). Windows 7 without update
// KB2533623 and Vista lack that call: there the current folder is taken out of the search
// instead, and the table's DLLs are loaded by full path.
void RestrictDllSearch();

// Where a function of the table comes from.
enum class SystemDll {
    User32,          // functions of Windows 10 that Windows 7 lacks
    CommonControls,  // comctl32, by name so that the manifest's version 6 is the one loaded; the window only
    CommonDialogs,   // comdlg32: the folder button only
    Com,             // ole32: a save's firewall rule and the desktop's shell, not the window's start
    Automation,      // oleaut32: the strings and variants those COM calls pass
    Sessions,        // wtsapi32: the session's user, asked only where no shell tells it
    Versions,        // version: OpenVPN GUI's file version, asked only of a running one
    Cryptography,    // crypt32: reading the bundle's certificates and keys, a save's checks only
};

// The table: X(dll, name, type). The type is written out where the headers hide a function
// from a program that also runs on Windows 7.
#define PRUMO_SYSTEM_FUNCTIONS(X)                                                                      \
    X(User32, GetDpiForWindow, UINT(WINAPI*)(HWND))                                                   \
    X(User32, AdjustWindowRectExForDpi, BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT))               \
    X(User32, GetSystemMetricsForDpi, int(WINAPI*)(int, UINT))                                        \
    X(CommonControls, InitCommonControlsEx, decltype(&::InitCommonControlsEx))                        \
    X(CommonControls, SetWindowSubclass, decltype(&::SetWindowSubclass))                              \
    X(CommonControls, DefSubclassProc, decltype(&::DefSubclassProc))                                  \
    X(CommonDialogs, GetOpenFileNameW, decltype(&::GetOpenFileNameW))                                 \
    X(Com, CoInitializeEx, decltype(&::CoInitializeEx))                                               \
    X(Com, CoUninitialize, decltype(&::CoUninitialize))                                               \
    X(Com, CoCreateInstance, decltype(&::CoCreateInstance))                                           \
    X(Automation, SysAllocStringLen, decltype(&::SysAllocStringLen))                                  \
    X(Automation, SysFreeString, decltype(&::SysFreeString))                                          \
    X(Automation, VariantClear, decltype(&::VariantClear))                                            \
    X(Sessions, WTSQuerySessionInformationW, decltype(&::WTSQuerySessionInformationW))                \
    X(Sessions, WTSFreeMemory, decltype(&::WTSFreeMemory))                                            \
    X(Versions, GetFileVersionInfoSizeW, DWORD(WINAPI*)(LPCWSTR, LPDWORD))                            \
    X(Versions, GetFileVersionInfoW, BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID))                    \
    X(Versions, VerQueryValueW, BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT))                     \
    X(Cryptography, CryptStringToBinaryA, decltype(&::CryptStringToBinaryA))                          \
    X(Cryptography, CryptDecodeObjectEx, decltype(&::CryptDecodeObjectEx))                            \
    X(Cryptography, CertCreateCertificateContext, decltype(&::CertCreateCertificateContext))          \
    X(Cryptography, CertFreeCertificateContext, decltype(&::CertFreeCertificateContext))              \
    X(Cryptography, CertFindExtension, decltype(&::CertFindExtension))                                \
    X(Cryptography, CertNameToStrW, decltype(&::CertNameToStrW))                                      \
    X(Cryptography, CryptVerifyCertificateSignatureEx, decltype(&::CryptVerifyCertificateSignatureEx))

// Loads the table's DLLs every save asks for (crypt32 for the bundle's checks, ole32 and
// oleaut32 for the firewall and the desktop's shell) on a thread of its own. The window asks
// once it is painted and idle: Salvar then finds them loaded, and the window's start never
// waits for them. A failure here is met again, and told, by the save.
void LoadSaveDllsInBackground();

// A System32 DLL, loaded by its full path when first asked for and kept loaded; null with the
// thread's last error set.
HMODULE SystemModule(const wchar_t* dll);

// A function of a System32 DLL, looked up when first asked for and kept, its absence too;
// null with the thread's last error set.
void* SystemProcedure(const wchar_t* dll, const char* name);

// A function of the common controls, by the DLL's name (see SystemDll::CommonControls).
void* CommonControlsProcedure(const char* name);

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name)
{
    return reinterpret_cast<Function>(SystemProcedure(dll, name));
}

// One function of the table, `loaded::Name()`: its address, or null with the thread's last
// error saying why it could not be had (its DLL or the function missing).
namespace loaded {
#define PRUMO_DECLARE_SYSTEM_FUNCTION(dll, name, type) std::type_identity_t<type> name();
PRUMO_SYSTEM_FUNCTIONS(PRUMO_DECLARE_SYSTEM_FUNCTION)
#undef PRUMO_DECLARE_SYSTEM_FUNCTION
}  // namespace loaded

}  // namespace prumo::win32
