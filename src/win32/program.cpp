/*
 * Finds the running executable's path and turns its file name into the title.
 */
#include "program.h"

#include <windows.h>

namespace prumo::win32 {

std::wstring ModulePath()
{
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        // On truncation the call returns the buffer's own size, so the buffer doubles: 260, then
        // 520, and so on.
        const DWORD got = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (got < module.size()) {
            module.resize(got);
            return module;
        }
        module.resize(module.size() * 2);
    }
}

std::wstring ApplicationTitle(std::wstring_view modulePath)
{
    // With no separator, npos + 1 wraps to 0 and the whole name is kept.
    std::wstring_view name = modulePath.substr(modulePath.find_last_of(L"\\/:") + 1);
    name = name.substr(0, name.find(L'.'));
    std::wstring title(name);
    if (title.size() > 1)
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

std::wstring ApplicationTitle() { return ApplicationTitle(ModulePath()); }

}  // namespace prumo::win32
