// Finds the windows of a program running in another process: its top-level window, a
// control by identifier, and the message box it owns.
#pragma once

#include <windows.h>

#include <string>

namespace prumo::bench {

// The top-level window of that class belonging to that process, or null while there is none.
inline HWND TopLevelOf(DWORD processId, const wchar_t* className)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return window;
    }
    return nullptr;
}

// The descendant of `top` with that control identifier, at any depth (controls sit on panels).
inline HWND ControlById(HWND top, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A dialog ("#32770", as MessageBox makes) owned by `owner`, or null.
inline HWND BoxOwnedBy(HWND owner)
{
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
        if (GetWindow(box, GW_OWNER) == owner)
            return box;
    }
    return nullptr;
}

// A window's text, asked across processes; empty when the owner does not answer in time.
inline std::wstring TextOf(HWND window, UINT timeoutMs = 5000)
{
    wchar_t text[1024] = L"";
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                             timeoutMs, &copied))
        return {};
    return std::wstring(text, copied < ARRAYSIZE(text) ? copied : ARRAYSIZE(text) - 1);
}

}  // namespace prumo::bench
