/*
 * Builds and runs the setup window from the static layout table. WindowProc finds the one TForm1
 * stored in the window's user data and hands each message to Dispatch; WM_CREATE makes every
 * control at the window's DPI, styles it, and fills the form from the detected installation. A
 * button click goes through OnCommand: the handler reads the controls into state_, lets the setup
 * logic decide, and writes the result back with ShowState. A DPI change rebuilds the fonts and
 * icons, moves each control to its scaled place and restyles it. busy_ and closeRequested_
 * together hold off a close while a handler's box or dialog is open.
 */
#include "main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <numeric>

#include "controls.h"
#include "resource.h"
#include "setup/commands/save.h"
#include "setup/model/installation.h"
#include "setup/text/errors.h"
#include "setup/text/texts.h"
#include "win32/com.h"
#include "win32/dpi.h"
#include "win32/message_boxes_win32.h"
#include "win32/platform_win32.h"
#include "win32/registry_win32.h"
#include "win32/system_dlls.h"
#include "win32/text.h"

namespace prumo {
namespace {

using layout::Kind;
using win32::Narrow;
using win32::Widen;

// Signed, so loops can use the same int index that the control ids are built from.
constexpr int kControlCount = static_cast<int>(layout::kControls.size());

// The index must lie in [0, kControlCount); it is not checked here.
const layout::Control& ControlAt(int index) { return layout::kControls[static_cast<std::size_t>(index)]; }

// A sizeable border with the system menu and close button only.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// The window's rectangle around the form's client area at `dpi`, centred on the screen.
RECT CentredFrame(int dpi)
{
    const layout::Size client = layout::ScaledClient(dpi);
    // FrameAround adds the caption and border for this DPI. At 144 DPI the client is 1.5 times the
    // designed size, and the borders are the system's at 144.
    const RECT frame = win32::FrameAround(client.width, client.height, kStyle, kExStyle, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // On a screen narrower than the frame, left comes out negative and the caption stays centred.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return {left, top, left + width, top + height};
}

// Creation order: parents before children, and within one parent the tab order, which is
// the order the dialog manager moves the focus in.
std::array<int, layout::kControls.size()> CreationOrder()
{
    std::array<int, layout::kControls.size()> order{};
    std::iota(order.begin(), order.end(), 0);
    auto key = [](int index) {
        const layout::Control& c = ControlAt(index);
        // A control with no tab stop ranks after any sibling whose tab order is below 1000. The
        // table index comes last, so no two keys are ever equal.
        return std::make_tuple(layout::ParentIndexOf(c), c.tabOrder == layout::kNoTab ? 1000 : c.tabOrder, index);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    return order;
}

struct WindowClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

WindowClass ClassOf(const layout::Control& c)
{
    // Every control but an option starts a group, so that the arrow keys cycle through the
    // options alone: the dialog manager looks for a group's end across nested containers.
    switch (c.kind) {
    case Kind::Panel: return {controls::kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case Kind::GroupBox: return {controls::kGroupBoxClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case Kind::Label: return {WC_STATICW, WS_GROUP | SS_LEFTNOWORDWRAP, 0};
    case Kind::Edit:
        return {WC_EDITW, static_cast<DWORD>(WS_GROUP | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (c.alignRight ? ES_RIGHT : ES_LEFT)), 0};
    case Kind::SpeedButton: return {controls::kSpeedButtonClass, WS_GROUP, 0};
    case Kind::Radio:
        // Only the option whose tabOrder is 0 opens the options' group and is their tab stop. The
        // others continue that group, so the arrow keys move between them.
        return {WC_BUTTONW, static_cast<DWORD>(BS_AUTORADIOBUTTON | (c.tabOrder == 0 ? WS_GROUP | WS_TABSTOP : 0)), 0};
    }
    // Reached only for a kind not listed above; the null class name then makes CreateWindowExW
    // fail.
    return {};
}

// Labels size themselves to their text, as the form editor's did: with a font that runs wider
// than the one the form was drawn with, the text grows to the right instead of being cut.
void FitLabel(HWND label)
{
    wchar_t text[128];
    // Text longer than 127 characters is cut here, so only its first 127 are measured.
    const int length = GetWindowTextW(label, text, 128);
    HDC dc = controls::MeasuringDc();
    // The label's font must already be set, which StyleControls does just before calling this.
    // Otherwise the text is measured in the DC's default font.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT needed{};
    DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    RECT rect;
    GetClientRect(label, &rect);
    // DT_CALCRECT starts from an empty rectangle, so needed.right is the text's width. A label
    // only ever grows, so a designed width wider than the text is kept.
    if (needed.right > rect.right)
        SetWindowPos(label, nullptr, 0, 0, needed.right, rect.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, std::wstring title)
    : instance_(instance), title_(std::move(title)), bundleFolder_(win32::BundleFolder())
{
}

TForm1::~TForm1()
{
    // The form owns the fonts and both icons; the controls and the window only hold their handles.
    for (HFONT font : fonts_)
        DeleteObject(font);
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
}

bool TForm1::Show(int showCommand)
{
    controls::RegisterClasses(instance_);
    // No class icon: the window is given its own, drawn for its DPI, before it is shown
    // (LoadIcons), so one loaded here would only cost the start.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    // The monitor's DPI is only known once the window exists, so the first frame uses the system
    // DPI. WM_CREATE then sets dpi_ from the window itself.
    const RECT frame = CentredFrame(win32::SystemDpi());
    // `this` travels as the creation parameter and is picked up in WM_NCCREATE.
    window_ = CreateWindowExW(kExStyle, kClassName, Widen(layout::kCaption).c_str(), kStyle, frame.left, frame.top,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_, this);
    if (!window_)
        return false;
    // Once it exists the window has the DPI of its monitor, which need not be the system's.
    const RECT placed = CentredFrame(dpi_);
    // The window moves only when its monitor's DPI gives a different frame.
    if (!EqualRect(&placed, &frame))
        SetWindowPos(window_, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, showCommand);
    SetFocus(Control("edCaminhoExe"));
    UpdateWindow(window_);
    return true;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_NCCREATE find no form in the user data and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here, not after CreateWindowExW returns, because WM_CREATE runs inside that call and
        // uses window_.
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return form ? form->Dispatch(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Controls first, so that FormCreate has edits and options to fill.
        CreateControls();
        FormCreate();
        return 0;
    case WM_SIZE:
        // The client width and height, which stretch the top and bottom panels.
        AlignPanels(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND: {
        RECT rect;
        GetClientRect(window_, &rect);
        FillRect(reinterpret_cast<HDC>(wParam), &rect, controls::Brush(palette::kOnForm.background));
        // A nonzero result tells the system the background is already painted.
        return 1;
    }
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Control ids are kFirstId plus the table index, so subtracting kFirstId gives the index
        // back. Notifications from other ids fall outside the range.
        const int index = static_cast<int>(header->idFrom) - layout::kFirstId;
        if (header->code == NM_CUSTOMDRAW && index >= 0 && index < kControlCount &&
            ControlAt(index).kind == Kind::Radio)
            return controls::DrawOption(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam), dpi_);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The brush returned here paints the control's background.
        return OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false);
    case WM_CTLCOLOREDIT:
        return OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true);
    case WM_DPICHANGED:
        // The high word of wParam is the new vertical DPI. lParam points at the frame the system
        // suggests.
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // A close asked for while a save or the file dialog runs waits for it to end, so the
        // user always sees the save's last box.
        if (busy_)
            closeRequested_ = true;
        else
            DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Ends the message loop.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TForm1::CreateControls()
{
    // Must come first: the fonts, the icons and every control's rectangle are scaled by dpi_.
    dpi_ = win32::WindowDpi(window_);
    MakeFonts();
    LoadIcons();
    for (int index : CreationOrder()) {
        const layout::Control& c = ControlAt(index);
        const WindowClass windowClass = ClassOf(c);
        const int parentIndex = layout::ParentIndexOf(c);
        // A child's parent handle is read from controls_, so the parent must have been created
        // earlier in this loop.
        const HWND parent = parentIndex < 0 ? window_ : controls_[static_cast<std::size_t>(parentIndex)];
        const DWORD visible = c.hidden ? 0 : WS_VISIBLE;
        const layout::Rect rect = layout::ScaledRect(c, dpi_);
        HWND control = CreateWindowExW(windowClass.exStyle, windowClass.name, Widen(c.text).c_str(),
                                       WS_CHILD | visible | windowClass.style, rect.left, rect.top, rect.width,
                                       rect.height, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout::kFirstId + index)),
                                       instance_, nullptr);
        controls_[static_cast<std::size_t>(index)] = control;
    }
    // Styling waits until every control exists, because it ends by aligning the panels.
    StyleControls();
}

void TForm1::MakeFonts()
{
    // The old handles are overwritten, not deleted; OnDpiChanged keeps a copy and frees them after
    // the controls have switched fonts.
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        // The negative height asks for a character height rather than a cell height. A designed 11
        // at 144 DPI is (1584 + 48) / 96 = 17.
        fonts_[i] = CreateFontW(-layout::ScaledFont(layout::kFontHeights[i], dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                DEFAULT_PITCH, L"Tahoma");
    }
}

void TForm1::LoadIcons()
{
    // The big icon is drawn for each DPI the pictures are drawn for: the nearest is shown as
    // it is. The small one is the system's size, made from the nearest larger image.
    const int art = layout::kArtDpis[layout::ArtFor(dpi_)];
    auto load = [&](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_FORM1), IMAGE_ICON, width, height, 0));
    };
    HICON bigIcon = load(layout::Scale(layout::kIconWidth, art), layout::Scale(layout::kIconHeight, art));
    HICON smallIcon = load(win32::SystemMetric(SM_CXSMICON, dpi_), win32::SystemMetric(SM_CYSMICON, dpi_));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    // The new icons are handed to the window before the old ones are destroyed. The window never
    // holds a destroyed icon.
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
    bigIcon_ = bigIcon;
    smallIcon_ = smallIcon;
}

void TForm1::LayOutControls()
{
    for (int index = 0; index < kControlCount; ++index) {
        // Each place is scaled from the designed table, not from the current place, so rounding
        // does not build up over repeated DPI changes.
        const layout::Rect rect = layout::ScaledRect(ControlAt(index), dpi_);
        SetWindowPos(controls_[static_cast<std::size_t>(index)], nullptr, rect.left, rect.top, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    StyleControls();
}

void TForm1::StyleControls()
{
    const std::size_t art = layout::ArtFor(dpi_);
    for (int index = 0; index < kControlCount; ++index) {
        const layout::Control& c = ControlAt(index);
        HWND control = controls_[static_cast<std::size_t>(index)];
        // The position of the control's height in kFontHeights is also the index of its font in
        // fonts_, since MakeFonts builds them in that order.
        const auto font = std::find(layout::kFontHeights.begin(), layout::kFontHeights.end(), c.font) - layout::kFontHeights.begin();
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[static_cast<std::size_t>(font)]), FALSE);
        if (c.kind == Kind::Edit)
            controls::StyleEdit(control);
        if (c.kind == Kind::Label)
            FitLabel(control);
        if (c.kind == Kind::SpeedButton || c.kind == Kind::GroupBox)
            controls::SetDpi(control, dpi_);
        if (c.glyph != layout::Glyph::None) {
            const bool folder = c.glyph == layout::Glyph::Folder;
            // Each picture's strips follow its first resource id in kArtDpis order; with art 2
            // (144 DPI) the folder strip is IDB_FOLDER + 2.
            const int resource = (folder ? IDB_FOLDER : IDB_CHECK) + static_cast<int>(art);
            auto strip = static_cast<HBITMAP>(
                LoadImageW(instance_, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
            // The last argument is the strip's image count: 1 for the folder, 2 for the check.
            controls::SetGlyph(control, strip, folder ? 1 : 2);
        }
    }
    RECT client;
    GetClientRect(window_, &client);
    // Panels are realigned to the current client area, since their heights just changed with the
    // DPI.
    AlignPanels(client.right, client.bottom);
}

void TForm1::AlignPanels(int width, int height)
{
    for (int index = 0; index < kControlCount; ++index) {
        const layout::Control& c = ControlAt(index);
        HWND panel = controls_[static_cast<std::size_t>(index)];
        const int panelHeight = layout::ScaledRect(c, dpi_).height;
        // A Top panel spans the full width at the top, and a Bottom one spans it along the bottom
        // edge. Each keeps its scaled designed height, and all other controls stay where they are.
        if (c.align == layout::Align::Top)
            SetWindowPos(panel, nullptr, 0, 0, width, panelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        else if (c.align == layout::Align::Bottom)
            SetWindowPos(panel, nullptr, 0, height - panelHeight, width, panelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Dragged to a monitor of another DPI, or the scale changed: the window takes the size the
// system suggests and the form is laid out anew at the new DPI.
void TForm1::OnDpiChanged(int dpi, const RECT& suggested)
{
    dpi_ = dpi;
    // The old fonts are kept alive until LayOutControls has given every control a new one.
    const auto oldFonts = fonts_;
    MakeFonts();
    LoadIcons();
    // This resize sends WM_SIZE, which aligns the panels at the new DPI.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOutControls();
    for (HFONT font : oldFonts)
        DeleteObject(font);
    // Repaints the frame and every child in its new size and colours.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

LRESULT TForm1::OnCommand(int id, int code, HWND sender)
{
    const int index = id - layout::kFirstId;
    // Only clicks from table controls pass. Edit notifications also come as WM_COMMAND with other
    // codes and are dropped.
    if (index < 0 || index >= kControlCount || code != BN_CLICKED)
        return 0;
    const layout::Control& c = ControlAt(index);
    if (busy_)
        return 0;  // a click posted while a box of the running action was open
    // Option clicks open no box, so they run without setting busy_.
    if (c.kind == Kind::Radio || c.kind == Kind::GroupBox) {
        GroupBox1Click(sender);
        return 0;
    }
    // The handlers below open modal boxes and dialogs, whose message loops can dispatch a close or
    // another click while they run.
    busy_ = true;
    if (c.name == "SpeedButton1")
        SpeedButton1Click();
    else if (c.name == "SpeedButton2")
        SpeedButton2Click();
    busy_ = false;
    // IsWindow, because SpeedButton2Click may already have destroyed the window.
    if (closeRequested_ && IsWindow(window_))
        DestroyWindow(window_);
    return 0;
}

LRESULT TForm1::OnControlColor(HDC dc, HWND control, bool edit)
{
    // Edits take the edit pair and Label4 the heading pair; every other control takes the pair for
    // its parent's background.
    const palette::TextPair& colors = edit                            ? palette::kInEdit
                                      : control == Control("Label4") ? palette::kHeading
                                                                     : controls::TextOnParent(control);
    SetTextColor(dc, controls::Color(colors.text));
    SetBkColor(dc, controls::Color(colors.background));
    return reinterpret_cast<LRESULT>(controls::Brush(colors.background));
}

std::string TForm1::Text(std::string_view name) const
{
    HWND control = Control(name);
    // One more than the length leaves room for the terminator; the resize then keeps only the
    // characters actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

void TForm1::ReadControls()
{
    state_.executablePath = Text("edCaminhoExe");
    state_.serverAddress = Text("edIP");
    state_.port = Text("edPorta");
    // With no option checked, the state holds no role.
    state_.checkedOption.reset();
    for (int index = 0; index < kControlCount; ++index) {
        const layout::Control& c = ControlAt(index);
        if (c.kind == Kind::Radio && SendMessageW(controls_[static_cast<std::size_t>(index)], BM_GETCHECK, 0, 0) == BST_CHECKED)
            state_.checkedOption = static_cast<std::size_t>(layout::RoleOf(c));
    }
}

void TForm1::ShowState()
{
    // The edit is written only when its text differs, so an unchanged path keeps its caret and
    // selection.
    if (Text("edCaminhoExe") != state_.executablePath)
        SetWindowTextW(Control("edCaminhoExe"), Widen(state_.executablePath).c_str());
    // SW_SHOWNA shows the controls without activating them.
    const int show = state_.addressVisible ? SW_SHOWNA : SW_HIDE;
    ShowWindow(Control("Label2"), show);
    ShowWindow(Control("edIP"), show);
    EnableWindow(Control("SpeedButton1"), state_.browseEnabled);
}

void TForm1::ShowError(const std::string& text) const
{
    win32::Win32MessageBoxes(window_, title_).Show(MessageKind::Error, DefaultErrorText(text));
}

void TForm1::FormCreate()
{
    win32::Win32Registry registry;
    // The registry and the file system are the two sources the detection reads.
    DetectDefaultInstallation(state_, files_, registry);
    ShowState();
}

void TForm1::GroupBox1Click(HWND sender)
{
    ReadControls();
    // This stays empty when the sender is the group box itself, and ChooseRole then gets no role.
    std::optional<std::size_t> clicked;
    for (int index = 0; index < kControlCount; ++index) {
        if (controls_[static_cast<std::size_t>(index)] == sender && ControlAt(index).kind == Kind::Radio)
            clicked = static_cast<std::size_t>(layout::RoleOf(ControlAt(index)));
    }
    ChooseRole(state_, clicked);
    ShowState();
}

void TForm1::SpeedButton1Click()
{
    // Room for a path of 260 characters and its terminating zero.
    std::array<wchar_t, MAX_PATH + 1> file{};
    const std::wstring name = Widen(kExecutableName);
    // At most MAX_PATH characters are copied, so the last element keeps the zero from
    // value-initialisation.
    name.copy(file.data(), file.size() - 1);
    // One type entry, named after the file, with no pattern of its own: a double zero ends it.
    const std::wstring filter = Widen(texts::kBrowseFilter) + L'\0';
    const std::wstring folder = Widen(std::string(kDefaultRoot) + kBinFolder);
    const std::wstring title = Widen(texts::kBrowseTitle);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = name.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_EXPLORER;
    // The dialog function is loaded at run time; a null result means it could not be, and
    // GetLastError says why.
    const auto openFileName = win32::loaded::GetOpenFileNameW();
    if (!openFileName) {
        ShowError(win32::ErrorText(GetLastError()));
        return;
    }
    // The dialog browses the shell's namespace, which asks for COM on this thread.
    const win32::ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // A cancel or a failed dialog leaves the edit and the state as they were.
    if (!openFileName(&dialog))
        return;

    SetWindowTextW(Control("edCaminhoExe"), file.data());
    // The chosen path is read back through the controls, so state_ matches every field before
    // ChooseExecutable runs.
    ReadControls();
    try {
        // It may throw; the box reports the error, and ShowState still runs afterwards.
        ChooseExecutable(state_, state_.executablePath, files_);
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
    ShowState();
}

void TForm1::SpeedButton2Click()
{
    ReadControls();
    win32::Win32MessageBoxes messages(window_, title_);
    NoLog log;  // the window keeps no log
    // The machine gives Save its platform: boxes owned by this window, no log, and the bundle
    // folder found at construction.
    win32::Win32Machine machine(messages, log, bundleFolder_);
    Platform& platform = machine.platform();
    try {
        // Once the files and the log-on start are in, the application ends after its box,
        // whether or not OpenVPN GUI took the profile.
        const SaveOutcome outcome = Save(state_, platform);
        // With any other outcome the window stays open for another try.
        if (outcome == SaveOutcome::Finished || outcome == SaveOutcome::Incomplete)
            DestroyWindow(window_);
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

}  // namespace prumo
