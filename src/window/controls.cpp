/*
 * Registers and runs the form's own window classes (panel, group box, speed button), subclasses
 * edits and paints option buttons. Drawing shares process-wide caches of pens and brushes keyed by
 * colour. The containers send their children's notifications and colour requests on to the root
 * window, so the form answers them wherever a control sits. A speed button keeps its state in a
 * heap SpeedButton held in GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY, so SetGlyph and SetDpi
 * need a created button. The group box keeps its font, press and DPI as window properties.
 */
#include "controls.h"

#include <windowsx.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout_scale.h"
#include "win32/system_dlls.h"

namespace prumo::controls {
namespace {

using layout::Scale;

// The DPI a control of ours was told, kept as a window property by those without data of
// their own.
constexpr wchar_t kDpiProperty[] = L"dpi";

// An unset property reads as null, hence 0, and falls back to the design DPI.
int DpiProperty(HWND window)
{
    const auto dpi = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(window, kDpiProperty)));
    return dpi > 0 ? dpi : layout::kDesignDpi;
}

// What the panels and the group share: their children's notifications and colour requests
// go up to the form, and the background is left to WM_PAINT.
bool ContainerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Answering 1 leaves the background alone; WM_PAINT fills the whole client area itself.
    switch (message) {
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        // GA_ROOT reaches the form even from a control nested two containers deep.
        result = SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

void FillRect(HDC dc, const RECT& rect, palette::Rgb color) { ::FillRect(dc, &rect, Brush(color)); }

// One pen per colour for the life of the process.
HPEN Pen(palette::Rgb c)
{
    // Entries start null, so each colour's pen is created on first request and never deleted.
    static std::map<COLORREF, HPEN> pens;
    const COLORREF color = Color(c);
    HPEN& pen = pens[color];
    if (!pen)
        pen = CreatePen(PS_SOLID, 1, color);
    return pen;
}

void Line(HDC dc, int x1, int y1, int x2, int y2, palette::Rgb color)
{
    // Restores the old pen, so the shared pen is never left selected in the caller's DC.
    HGDIOBJ old = SelectObject(dc, Pen(color));
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT handled = 0;
    if (ContainerMessage(window, message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(dc, rect, palette::kPanel);
        // The raised bevel: light above and left, shadow below and right.
        Line(dc, 0, rect.bottom - 1, 0, 0, palette::kPanelLight);
        Line(dc, 0, 0, rect.right - 1, 0, palette::kPanelLight);
        Line(dc, rect.right - 1, 0, rect.right - 1, rect.bottom - 1, palette::kPanelShadow);
        // LineTo stops short of its end point, so ending at -1 makes the line reach x = 0;
        // likewise the first line's end (0,0) is drawn by the second.
        Line(dc, rect.right - 1, rect.bottom - 1, -1, rect.bottom - 1, palette::kPanelShadow);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT handled = 0;
    if (ContainerMessage(window, message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_SETFONT:
        // The group has no data block, so the font lives as a window property.
        SetPropW(window, L"font", reinterpret_cast<HANDLE>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetPropW(window, L"font"));
    // Marks a press that began on the group itself; only then does the button-up count as a click.
    case WM_LBUTTONDOWN:
        SetPropW(window, L"down", reinterpret_cast<HANDLE>(1));
        return 0;
    case WM_LBUTTONUP:
        // A click on the group's own background is a click of the group.
        if (RemovePropW(window, L"down"))
            SendMessageW(GetAncestor(window, GA_ROOT), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED), reinterpret_cast<LPARAM>(window));
        return 0;
    // Properties must be removed before the window goes, or they outlive it.
    case WM_NCDESTROY:
        RemovePropW(window, L"font");
        RemovePropW(window, L"down");
        RemovePropW(window, kDpiProperty);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(dc, rect, palette::kOnForm.background);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(GetPropW(window, L"font")));
        wchar_t caption[64];
        const int length = GetWindowTextW(window, caption, 64);
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption, length, &extent);
        // The frame's top runs through the middle of the caption's height.
        const int lineY = extent.cy / 2;
        const int inset = Scale(8, DpiProperty(window));
        // The frame, open where the caption sits.
        Line(dc, inset, lineY, 0, lineY, palette::kGroupLine);
        Line(dc, 0, lineY, 0, rect.bottom - 1, palette::kGroupLine);
        Line(dc, 0, rect.bottom - 1, rect.right - 1, rect.bottom - 1, palette::kGroupLine);
        Line(dc, rect.right - 1, rect.bottom - 1, rect.right - 1, lineY, palette::kGroupLine);
        // The top line resumes after the caption's width, leaving the gap from inset to inset plus
        // caption width where TextOutW writes.
        Line(dc, rect.right - 1, lineY, inset + extent.cx, lineY, palette::kGroupLine);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Color(palette::kOnForm.text));
        TextOutW(dc, inset, 0, caption, length);
        SelectObject(dc, oldFont);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Per-button state, owned by the window from WM_NCCREATE to WM_NCDESTROY.
struct SpeedButton {
    HBITMAP glyphs = nullptr;
    HBITMAP grey = nullptr;  // the disabled picture, made when the strip has only one
    // Number of images in the strip; each is the strip's width divided by it.
    int count = 1;
    int dpi = layout::kDesignDpi;
    HFONT font = nullptr;
    bool hover = false;
    bool pressed = false;

    ~SpeedButton() { DropGlyphs(); }
    void DropGlyphs()
    {
        if (glyphs)
            DeleteObject(glyphs);
        if (grey)
            DeleteObject(grey);
        glyphs = grey = nullptr;
    }
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
SpeedButton* DataOf(HWND window) { return reinterpret_cast<SpeedButton*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// A grey copy of a picture, keeping its transparency. Colours are premultiplied by their
// opacity, in the picture and in the copy.
HBITMAP GreyCopy(HBITMAP source)
{
    BITMAP info{};
    GetObjectW(source, sizeof(info), &info);
    BITMAPINFO format{};
    // Negative height asks for top-down rows in 32-bit BGRA, matching a DIB section made from the
    // same format.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<RGBQUAD> pixels(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, source, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    for (RGBQUAD& pixel : pixels) {
        const int alpha = pixel.rgbReserved;
        if (alpha == 0)
            continue;
        // The weighted sum is un-premultiplied, then mapped into 110..190 and premultiplied again:
        // grey 128 at alpha 128 gives luma 255, then (110+80)*128/255 = 95.
        const int luma = (pixel.rgbRed * 30 + pixel.rgbGreen * 59 + pixel.rgbBlue * 11) / 100 * 255 / alpha;
        const auto grey = static_cast<BYTE>((110 + luma * 80 / 255) * alpha / 255);
        pixel = RGBQUAD{grey, grey, grey, static_cast<BYTE>(alpha)};
    }
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If the section cannot be made, null is returned and the disabled image is simply not drawn.
    if (copy && bits)
        std::copy(pixels.begin(), pixels.end(), static_cast<RGBQUAD*>(bits));
    ReleaseDC(nullptr, screen);
    return copy;
}

void PaintSpeedButton(HWND window, HDC dc, const SpeedButton& button)
{
    RECT rect;
    GetClientRect(window, &rect);
    const bool enabled = IsWindowEnabled(window);
    // A button shows pressed only while the mouse is both down on it and over it; hover alone
    // raises it.
    const bool down = enabled && button.pressed && button.hover;
    const bool raised = down || (enabled && button.hover);
    const palette::TextPair& colors = down ? palette::kButtonDown : raised ? palette::kButtonHovered : TextOnParent(window);
    FillRect(dc, rect, colors.background);
    if (raised) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, Pen(palette::kButtonBorder));
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    }

    int glyphWidth = 0, glyphHeight = 0;
    if (button.glyphs) {
        BITMAP info{};
        GetObjectW(button.glyphs, sizeof(info), &info);
        // Example: a 32-pixel strip with count 2 gives 16-pixel glyphs.
        glyphWidth = info.bmWidth / button.count;
        glyphHeight = info.bmHeight;
    }
    wchar_t text[64];
    const int length = GetWindowTextW(window, text, 64);
    HGDIOBJ oldFont = SelectObject(dc, button.font ? button.font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    if (length > 0)
        GetTextExtentPoint32W(dc, text, length, &extent);

    const int gap = glyphWidth > 0 && length > 0 ? Scale(4, button.dpi) : 0;
    const int shift = down ? 1 : 0;
    // Centres glyph, gap and text as one group: width 99, glyph 16, gap 4, text 40 gives
    // (99-16-4-40)/2 = 19.
    const int x = (rect.right - glyphWidth - gap - extent.cx) / 2 + shift;
    if (button.glyphs) {
        HBITMAP picture = button.glyphs;
        int source = 0;
        // A strip of two or more takes its second image; a single image uses the grey copy
        // SetGlyph made.
        if (!enabled) {
            if (button.count > 1)
                source = glyphWidth;
            else
                picture = button.grey;
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ oldBitmap = SelectObject(memory, picture);
        // AC_SRC_ALPHA blends per pixel and expects premultiplied colours, which GreyCopy keeps.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, x, (rect.bottom - glyphHeight) / 2 + shift, glyphWidth, glyphHeight, memory, source, 0,
                      glyphWidth, glyphHeight, blend);
        SelectObject(memory, oldBitmap);
        DeleteDC(memory);
    }
    if (length > 0) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Color(colors.text));
        TextOutW(dc, x + glyphWidth + gap, (rect.bottom - extent.cy) / 2 + shift, text, length);
    }
    SelectObject(dc, oldFont);
}

// Sent to the direct parent as BN_CLICKED, only while enabled.
void ClickSpeedButton(HWND window)
{
    if (IsWindowEnabled(window))
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
}

LRESULT CALLBACK SpeedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SpeedButton* button = DataOf(window);
    switch (message) {
    case WM_NCCREATE:
        // The data must exist before any later message dereferences `button`.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new SpeedButton));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
        // Cleared after deleting, so late messages find null rather than freed memory.
        delete button;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return 0;
    case WM_SETFONT:
        button->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(button->font);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintSpeedButton(window, dc, *button);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ENABLE:
        // A disabled button drops any hover or press it had.
        button->hover = button->pressed = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (!button->hover) {
            button->hover = true;
            // Asks for WM_MOUSELEAVE once per entry; hover stays set until then.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            InvalidateRect(window, nullptr, FALSE);
        } else if (button->pressed) {
            // While pressed, the button shows up again when the mouse leaves it.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT rect;
            GetClientRect(window, &rect);
            if (!PtInRect(&rect, point)) {
                button->hover = false;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        button->hover = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // CS_DBLCLKS turns a quick second click into WM_LBUTTONDBLCLK, which must press the button
        // just like the first.
        button->pressed = true;
        button->hover = true;
        SetCapture(window);  // never the focus: the button is not a tab stop
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // Read before ReleaseCapture, whose WM_CAPTURECHANGED clears `pressed`.
        const bool wasPressed = button->pressed;
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rect;
        GetClientRect(window, &rect);
        ReleaseCapture();
        button->pressed = false;
        InvalidateRect(window, nullptr, FALSE);
        // A click needs the press to have started here and the release to land inside.
        if (wasPressed && PtInRect(&rect, point))
            ClickSpeedButton(window);
        return 0;
    }
    // Losing capture to another window cancels the press without a click.
    case WM_CAPTURECHANGED:
        if (button->pressed) {
            button->pressed = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    // BM_CLICK lets the form or keyboard code click the button as if by mouse.
    case BM_CLICK:
        ClickSpeedButton(window);
        return 0;
    case WM_SETTEXT: {
        // The caption is drawn by PaintSpeedButton, so a new text needs a repaint.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Space above and below the text of a single-line edit, inside its one-pixel frame, so that
// the text sits in the middle; measured from the edit's height and font whenever it is
// styled, and kept with its subclass.
int MeasureEditPadding(HWND edit)
{
    HDC dc = MeasuringDc();
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    RECT window;
    GetWindowRect(edit, &window);
    // The frame takes 2 pixels; example height 24, font height 16 gives 6 free, so 3 above and
    // below.
    const int free = (window.bottom - window.top) - 2 - metrics.tmHeight;
    return free > 0 ? free / 2 : 0;
}

LRESULT DefaultEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Resolved once; StyleEdit subclasses only when the common controls were found, so it is
    // present here.
    static const auto defSubclassProc = win32::loaded::DefSubclassProc();
    return defSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // The padding travels as the subclass's reference data, so each edit keeps its own.
    const int padding = static_cast<int>(data);
    switch (message) {
    case WM_NCCALCSIZE: {
        const LRESULT result = DefaultEditProc(edit, message, wParam, lParam);
        // wParam TRUE passes NCCALCSIZE_PARAMS, whose first rectangle is the new client area;
        // otherwise a plain RECT.
        RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        client->top += padding;
        client->bottom -= padding;
        return result;
    }
    // The system border is never drawn: the padding bands get the edit's background and a
    // one-pixel frame replaces the border.
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(edit);
        RECT window;
        GetWindowRect(edit, &window);
        OffsetRect(&window, -window.left, -window.top);
        RECT top{1, 1, window.right - 1, 1 + padding};
        RECT bottom{1, window.bottom - 1 - padding, window.right - 1, window.bottom - 1};
        FillRect(dc, top, palette::kEditBack);
        FillRect(dc, bottom, palette::kEditBack);
        FrameRect(dc, &window, Brush(GetFocus() == edit ? palette::kEditFocus : palette::kEditBorder));
        ReleaseDC(edit, dc);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT result = DefaultEditProc(edit, message, wParam, lParam);
        // RDW_FRAME repaints the non-client frame, so its colour follows the focus.
        RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return result;
    }
    default:
        return DefaultEditProc(edit, message, wParam, lParam);
    }
}

}  // namespace

HBRUSH Brush(palette::Rgb c)
{
    // Brushes are cached per colour for the life of the process and never deleted; callers must
    // not free them.
    static std::map<COLORREF, HBRUSH> brushes;
    const COLORREF color = Color(c);
    HBRUSH& brush = brushes[color];
    if (!brush)
        brush = CreateSolidBrush(color);
    return brush;
}

HDC MeasuringDc()
{
    // A memory DC compatible with the screen, created on first use and kept.
    static const HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

const palette::TextPair& TextOnParent(HWND control)
{
    wchar_t name[32];
    // Only a parent of the panel class gives panel colours; anything else counts as the form.
    GetClassNameW(GetParent(control), name, 32);
    return lstrcmpW(name, kPanelClass) == 0 ? palette::kOnPanel : palette::kOnForm;
}

void RegisterClasses(HINSTANCE instance)
{
    // The speed button alone asks for double clicks.
    const struct {
        const wchar_t* name;
        WNDPROC procedure;
        UINT style;
    } classes[] = {
        {kPanelClass, PanelProc, 0},
        {kGroupBoxClass, GroupBoxProc, 0},
        {kSpeedButtonClass, SpeedButtonProc, CS_DBLCLKS},
    };
    for (const auto& c : classes) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = c.style;
        windowClass.lpfnWndProc = c.procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = c.name;
        RegisterClassExW(&windowClass);
    }
}

void SetGlyph(HWND button, HBITMAP strip, int count)
{
    // Drops and deletes the earlier pictures first; the button then owns `strip` and deletes it
    // later.
    SpeedButton* data = DataOf(button);
    data->DropGlyphs();
    data->glyphs = strip;
    data->count = count;
    // Only a single image needs a made disabled picture.
    if (count == 1)
        data->grey = GreyCopy(strip);
    InvalidateRect(button, nullptr, FALSE);
}

void SetDpi(HWND control, int dpi)
{
    wchar_t name[32];
    GetClassNameW(control, name, 32);
    // Speed buttons keep the DPI in their data, group boxes as a property; other controls are only
    // repainted.
    if (lstrcmpW(name, kSpeedButtonClass) == 0)
        DataOf(control)->dpi = dpi;
    else if (lstrcmpW(name, kGroupBoxClass) == 0)
        SetPropW(control, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
    // TRUE erases, but these containers and buttons answer WM_ERASEBKGND with 1, so their WM_PAINT
    // does the drawing.
    InvalidateRect(control, nullptr, TRUE);
}

void StyleEdit(HWND edit)
{
    // Without the common controls the edit keeps the system's look.
    static const auto setWindowSubclass = win32::loaded::SetWindowSubclass();
    if (!setWindowSubclass)
        return;
    // Subclass id 0 is used each time, so calling again replaces the padding with a freshly
    // measured one.
    setWindowSubclass(edit, EditProc, 0, static_cast<DWORD_PTR>(MeasureEditPadding(edit)));
    // SWP_FRAMECHANGED sends WM_NCCALCSIZE and WM_NCPAINT, so the new padding and frame take
    // effect now.
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

LRESULT DrawOption(const NMCUSTOMDRAW& draw, int dpi)
{
    // Only the pre-paint stage is drawn here; later stages are left to the default.
    if (draw.dwDrawStage != CDDS_PREPAINT)
        return CDRF_DODEFAULT;
    HDC dc = draw.hdc;
    const RECT& rect = draw.rc;
    FillRect(dc, rect, palette::kOnForm.background);

    // The ring, and the brass dot of the checked option.
    const int size = Scale(13, dpi);
    // A 13-pixel ring at 96 DPI, centred in the item's height.
    const int top = rect.top + (rect.bottom - rect.top - size) / 2;
    const bool hot = (draw.uItemState & CDIS_HOT) != 0;
    HGDIOBJ oldPen = SelectObject(dc, Pen(hot ? palette::kRadioHot : palette::kRadioRing));
    HGDIOBJ oldBrush = SelectObject(dc, Brush(palette::kEditBack));
    Ellipse(dc, rect.left, top, rect.left + size, top + size);
    // The checked state is read from the button itself, since custom draw does not report it.
    if (SendMessageW(draw.hdr.hwndFrom, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, Brush(palette::kRadioDot));
        // At 96 DPI the dot spans 3 to 11, an 8-pixel disc inside the ring.
        const int dotStart = Scale(3, dpi), dotEnd = size - Scale(2, dpi);
        Ellipse(dc, rect.left + dotStart, top + dotStart, rect.left + dotEnd, top + dotEnd);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);

    wchar_t text[32];
    const int length = GetWindowTextW(draw.hdr.hwndFrom, text, 32);
    // The text starts 4 scaled pixels right of the ring.
    RECT textRect{rect.left + size + Scale(4, dpi), rect.top, rect.right, rect.bottom};
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(draw.hdr.hwndFrom, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Color(palette::kOnForm.text));
    DrawTextW(dc, text, length, &textRect, DT_SINGLELINE | DT_VCENTER);
    // The focus rectangle needs both the focus and keyboard cues shown (UISF_HIDEFOCUS clear).
    if ((draw.uItemState & CDIS_FOCUS) != 0 &&
        (SendMessageW(draw.hdr.hwndFrom, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0) {
        RECT measured = textRect;
        DrawTextW(dc, text, length, &measured, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        // Hugs the measured text with 1 pixel around it: rect height 17, text 13 gives top 1 and
        // bottom 16.
        RECT focus{textRect.left - 1, rect.top + (rect.bottom - rect.top - height) / 2 - 1,
                   textRect.left + (measured.right - measured.left) + 1,
                   rect.top + (rect.bottom - rect.top + height) / 2 + 1};
        DrawFocusRect(dc, &focus);
    }
    SelectObject(dc, oldFont);
    // Tells the button its whole look is already painted.
    return CDRF_SKIPDEFAULT;
}

}  // namespace prumo::controls
