// The yardstick for Prumo.exe: Prumo's form as a plain Win32 program would make it. Every
// control of the layout table (window/form_layout.h) at the same place and size, with the
// same text and font, but each one the system's own control in its default look, all on the
// form as a dialog lays them out: buttons, edits, statics, a group box, and etched frames for
// the panels; no owner-drawing, no palette, no pictures and no icons. Salvar shows the box
// Prumo's save ends with, and nothing else. Prumo's manifest (common controls 6, per-monitor
// DPI) and build flags; the common controls imported and set up as a plain program does.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <string>
#include <string_view>

#include "setup/text/texts.h"
#include "window/form_layout.h"
#include "window/layout_scale.h"

namespace {

using prumo::layout::Kind;

constexpr wchar_t kClassName[] = L"PrumoBenchPlainForm";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr int kSaveId = prumo::layout::IdOf("SpeedButton2");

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
    case Kind::Panel: return {WC_STATICW, SS_ETCHEDFRAME};
    case Kind::GroupBox: return {WC_BUTTONW, BS_GROUPBOX};
    case Kind::Label: return {WC_STATICW, SS_LEFTNOWORDWRAP};
    case Kind::Edit:
        return {WC_EDITW, static_cast<DWORD>(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (c.alignRight ? ES_RIGHT : ES_LEFT))};
    case Kind::SpeedButton: return {WC_BUTTONW, BS_PUSHBUTTON};
    case Kind::Radio: return {WC_BUTTONW, static_cast<DWORD>(BS_AUTORADIOBUTTON | (c.tabOrder == 0 ? WS_GROUP | WS_TABSTOP : 0))};
    }
    return {WC_STATICW, 0};
}

// A control's place on the form: the table's place in its parent, moved by every parent's.
prumo::layout::Rect OnForm(const prumo::layout::Control& c, int dpi)
{
    prumo::layout::Rect rect = prumo::layout::ScaledRect(c, dpi);
    for (int parent = prumo::layout::ParentIndexOf(c); parent >= 0;) {
        const prumo::layout::Control& container = prumo::layout::kControls[static_cast<std::size_t>(parent)];
        const prumo::layout::Rect outer = prumo::layout::ScaledRect(container, dpi);
        rect.left += outer.left;
        rect.top += outer.top;
        parent = prumo::layout::ParentIndexOf(container);
    }
    return rect;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kSaveId && HIWORD(wParam) == BN_CLICKED)
            MessageBoxW(window, Widen(prumo::texts::kSaved).c_str(), Widen(prumo::texts::kConfirmation).c_str(),
                        MB_OK | MB_ICONWARNING);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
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

    for (std::size_t index = 0; index < prumo::layout::kControls.size(); ++index) {
        const prumo::layout::Control& c = prumo::layout::kControls[index];
        const SystemClass systemClass = ClassOf(c);
        const prumo::layout::Rect rect = OnForm(c, dpi);
        HWND control = CreateWindowExW(
            0, systemClass.name, Widen(c.text).c_str(), WS_CHILD | (c.hidden ? 0 : WS_VISIBLE) | systemClass.style,
            rect.left, rect.top, rect.width, rect.height, window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(prumo::layout::kFirstId + static_cast<int>(index))),
            instance, nullptr);
        std::size_t font = 0;
        while (prumo::layout::kFontHeights[font] != c.font)
            ++font;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[font]), FALSE);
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
