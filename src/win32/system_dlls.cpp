#include "system_dlls.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace prumo::win32 {
namespace {

// What a lookup gave: the module or function, or the last error that explains its absence.
struct Found {
    void* address = nullptr;
    DWORD error = ERROR_SUCCESS;
};

// Lookups kept for the life of the process, as are the DLLs they load, so that each DLL is
// loaded and each function looked up once. Several threads may ask; should two look up the
// same thing at once, the first result kept is the one every later call gets.
template <typename Key>
class KeptLookups {
public:
    // The address kept for `key`, or the one `lookup()` gives, then kept; null with the last
    // error the lookup left.
    template <typename Lookup>
    void* Find(const Key& key, Lookup lookup)
    {
        std::optional<Found> kept = Kept(key);
        if (!kept) {
            Found found{lookup(), ERROR_SUCCESS};
            if (!found.address)
                found.error = GetLastError();
            kept = Keep(key, found);
        }
        if (!kept->address)
            SetLastError(kept->error);
        return kept->address;
    }

private:
    std::optional<Found> Kept(const Key& key)
    {
        AcquireSRWLockShared(&lock_);
        const auto kept = table_.find(key);
        const std::optional<Found> found = kept == table_.end() ? std::nullopt : std::optional<Found>(kept->second);
        ReleaseSRWLockShared(&lock_);
        return found;
    }

    Found Keep(const Key& key, Found found)
    {
        AcquireSRWLockExclusive(&lock_);
        try {
            found = table_.try_emplace(key, found).first->second;
        } catch (...) {
            // Out of memory: this answer is given, and the lookup runs again next time.
        }
        ReleaseSRWLockExclusive(&lock_);
        return found;
    }

    SRWLOCK lock_ = SRWLOCK_INIT;
    std::map<Key, Found> table_;
};

// Never destroyed: a thread still running at exit may ask.
KeptLookups<std::wstring>& Modules()
{
    static auto* const modules = new KeptLookups<std::wstring>;
    return *modules;
}

KeptLookups<std::pair<std::wstring, std::string>>& Functions()
{
    static auto* const functions = new KeptLookups<std::pair<std::wstring, std::string>>;
    return *functions;
}

HMODULE LoadSystemModule(const wchar_t* dll)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
    // The full path names the file; the flag keeps its own dependencies in System32 too
    // where the system knows it.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(path.c_str(), nullptr, 0);
    return module;
}

// A DLL by its base name: the activation context (the program's manifest) chooses the version
// first, then the search RestrictDllSearch left, as for the DLLs the program imports.
HMODULE LoadManifestModule(const wchar_t* dll)
{
    HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(dll, nullptr, 0);
    return module;
}

// The file of each DLL of the table.
constexpr const wchar_t* FileOf(SystemDll dll)
{
    switch (dll) {
    case SystemDll::User32: return L"user32.dll";
    case SystemDll::CommonControls: return L"comctl32.dll";
    case SystemDll::CommonDialogs: return L"comdlg32.dll";
    case SystemDll::Com: return L"ole32.dll";
    case SystemDll::Automation: return L"oleaut32.dll";
    case SystemDll::Sessions: return L"wtsapi32.dll";
    case SystemDll::Versions: return L"version.dll";
    case SystemDll::Cryptography: return L"crypt32.dll";
    }
    return L"";
}

}  // namespace

void RestrictDllSearch()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");
}

void LoadSaveDllsInBackground()
{
    const auto load = [](void*) -> DWORD {
        for (SystemDll dll : {SystemDll::Cryptography, SystemDll::Com, SystemDll::Automation})
            SystemModule(FileOf(dll));
        return 0;
    };
    if (HANDLE thread = CreateThread(nullptr, 0, load, nullptr, 0, nullptr))
        CloseHandle(thread);
}

HMODULE SystemModule(const wchar_t* dll)
{
    return static_cast<HMODULE>(Modules().Find(dll, [dll] { return static_cast<void*>(LoadSystemModule(dll)); }));
}

void* SystemProcedure(const wchar_t* dll, const char* name)
{
    return Functions().Find({dll, name}, [dll, name]() -> void* {
        HMODULE module = SystemModule(dll);
        return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    });
}

void* CommonControlsProcedure(const char* name)
{
    // Kept under a key of its own: System32's file by full path would be version 5.
    static constexpr wchar_t kKey[] = L"comctl32.dll (manifest)";
    return Functions().Find({kKey, name}, [name]() -> void* {
        const auto module = static_cast<HMODULE>(
            Modules().Find(kKey, [] { return static_cast<void*>(LoadManifestModule(L"comctl32.dll")); }));
        return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    });
}

namespace loaded {
namespace {

void* Lookup(SystemDll dll, const char* name)
{
    return dll == SystemDll::CommonControls ? CommonControlsProcedure(name) : SystemProcedure(FileOf(dll), name);
}

}  // namespace

#define PRUMO_DEFINE_SYSTEM_FUNCTION(dll, name, type) \
    std::type_identity_t<type> name() { return reinterpret_cast<std::type_identity_t<type>>(Lookup(SystemDll::dll, #name)); }
PRUMO_SYSTEM_FUNCTIONS(PRUMO_DEFINE_SYSTEM_FUNCTION)
#undef PRUMO_DEFINE_SYSTEM_FUNCTION

}  // namespace loaded

}  // namespace prumo::win32
