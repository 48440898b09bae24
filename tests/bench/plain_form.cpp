// The yardstick for Prumo.exe's start-up: Prumo's form as a plain Win32 program would make it.
// Every control of the layout table (window/form_layout.h), under the same parent, at the same
// place and size, with the same text and font, but each one the system's own control in its
// default look: buttons, edits, statics and a group box, with no owner-drawing, no palette,
// no pictures and no icons. Prumo's manifest (common controls 6, per-monitor DPI) and build
// flags; the common controls imported and set up as a plain program does.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <string>
#include <string_view>

#include "window/form_layout.h"
#include "window/layout_scale.h"

namespace {

using prumo::layout::Kind;

constexpr wchar_t kClassName[] = L"PrumoBenchPlainForm";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

std::wstring Widen(std::string_view text)
{
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

struct SystemClass {
    const wchar_t* name;
    DWORD style;
};

SystemClass ClassOf(const prumo::layout::Control& c)
{
    switch (c.kind) {
    case Kind::Panel: return {WC_STATICW, WS_CLIPCHILDREN};
    case Kind::GroupBox: return {WC_BUTTONW, BS_GROUPBOX};
    case Kind::Label: return {WC_STATICW, SS_LEFTNOWORDWRAP};
    case Kind::Edit:
        return {WC_EDITW, static_cast<DWORD>(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (c.alignRight ? ES_RIGHT : ES_LEFT))};
    case Kind::SpeedButton: return {WC_BUTTONW, BS_PUSHBUTTON};
    case Kind::Radio: return {WC_BUTTONW, static_cast<DWORD>(BS_AUTORADIOBUTTON | (c.tabOrder == 0 ? WS_GROUP | WS_TABSTOP : 0))};
    }
    return {WC_STATICW, 0};
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass))
        return 1;

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const prumo::layout::Size client = prumo::layout::ScaledClient(dpi);
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    HWND window = CreateWindowExW(0, kClassName, Widen(prumo::layout::kCaption).c_str(), kStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  instance, nullptr);
    if (!window)
        return 1;

    std::array<HFONT, prumo::layout::kFontHeights.size()> fonts{};
    for (std::size_t i = 0; i < fonts.size(); ++i)
        fonts[i] = CreateFontW(-prumo::layout::ScaledFont(prumo::layout::kFontHeights[i], dpi), 0, 0, 0, FW_NORMAL,
                               FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");

    // The table lists parents before their children. A system group box is no container: the
    // options in it are its siblings, placed in its parent.
    std::array<HWND, prumo::layout::kControls.size()> controls{};
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const prumo::layout::Control& c = prumo::layout::kControls[index];
        const SystemClass systemClass = ClassOf(c);
        int parent = prumo::layout::ParentIndexOf(c);
        prumo::layout::Rect rect = prumo::layout::ScaledRect(c, dpi);
        if (parent >= 0 && prumo::layout::kControls[static_cast<std::size_t>(parent)].kind == Kind::GroupBox) {
            const prumo::layout::Control& group = prumo::layout::kControls[static_cast<std::size_t>(parent)];
            const prumo::layout::Rect groupRect = prumo::layout::ScaledRect(group, dpi);
            rect.left += groupRect.left;
            rect.top += groupRect.top;
            parent = prumo::layout::ParentIndexOf(group);
        }
        controls[index] = CreateWindowExW(
            0, systemClass.name, Widen(c.text).c_str(), WS_CHILD | (c.hidden ? 0 : WS_VISIBLE) | systemClass.style,
            rect.left, rect.top, rect.width, rect.height,
            parent < 0 ? window : controls[static_cast<std::size_t>(parent)],
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(prumo::layout::kFirstId + static_cast<int>(index))),
            instance, nullptr);
        std::size_t font = 0;
        while (prumo::layout::kFontHeights[font] != c.font)
            ++font;
        SendMessageW(controls[index], WM_SETFONT, reinterpret_cast<WPARAM>(fonts[font]), FALSE);
    }

    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    for (HFONT font : fonts)
        DeleteObject(font);
    return 0;
}
