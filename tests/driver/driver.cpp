/*
 * Drives a Prumo process from outside for end-to-end tests. It starts processes with a changed
 * environment, finds a process's top-level windows and controls by class and dialog ID, and reads
 * or changes them with messages sent under a timeout. It also captures the screen into Image
 * values, writes them as BMP files, parses a tab-separated log, and reads and writes per-user
 * registry strings. PrumoApp holds the started process from its constructor to its destructor.
 * WaitForWindow must succeed first, since the control methods all go through the form_ it sets.
 * Control IDs follow the layout table: kFirstId plus the control's index.
 */
#include "driver.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <initializer_list>

#include "scratch.h"
#include "window/form_layout.h"
#include "window/palette.h"

namespace prumo::e2e {
namespace {

// TForm1 is matched as Prumo's form; #32770 is the system dialog class that message boxes use.
constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kDialogClass[] = L"#32770";
// The ID passed to GetDlgItem to reach a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

// Compares names character by character through towupper, so case is ignored; names of different
// lengths are never equal.
bool SameName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    return true;
}

// The caller's environment with the changes applied, as CreateProcess takes it.
std::vector<wchar_t> EnvironmentBlock(const std::vector<EnvironmentChange>& changes)
{
    // GetEnvironmentStringsW gives NUL-terminated strings ended by an empty one, so the loop stops
    // at the first empty entry.
    std::vector<std::wstring> entries;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsW(strings);
    }
    // Each change first erases every entry of that name, in any case, then appends name=value only
    // if it has a value. A change without a value therefore deletes the variable, and a later
    // change to the same name replaces an earlier one.
    for (const EnvironmentChange& change : changes) {
        std::erase_if(entries, [&](const std::wstring& entry) {
            // "=C:=C:\..." entries keep the current folder of each drive; their name starts with "=".
            const std::size_t equals = entry.find(L'=', 1);
            return equals != std::wstring::npos && SameName(std::wstring_view(entry).substr(0, equals), change.name);
        });
        if (change.value)
            entries.push_back(change.name + L"=" + *change.value);
    }
    // Each entry is copied with its terminating NUL, and one more NUL ends the block.
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries)
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back(L'\0');
    // An empty list still needs two NULs to form a complete block.
    if (entries.empty())
        block.push_back(L'\0');
    return block;
}

// Class names longer than 63 characters come back truncated, so comparisons with such names fail.
std::wstring ClassName(HWND window)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

constexpr UINT kSendTimeout = 15000;

// On timeout or failure, result stays 0, so callers get 0 instead of blocking on a stuck process;
// a null window gives 0 as well.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeout, &result);
    return static_cast<LRESULT>(result);
}

// The standard sign a picture shows, from its colours.
BoxIcon SignIn(const Image& picture)
{
    // Pixels are 0x00RRGGBB. Each pixel is counted in at most one band, tested in the order red,
    // yellow, blue.
    int red = 0, yellow = 0, blue = 0;
    for (std::uint32_t pixel : picture.pixels) {
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r >= 160 && g <= 90 && b <= 90)
            ++red;
        else if (r >= 180 && g >= 140 && b <= 100)
            ++yellow;
        else if (b >= 150 && r <= 110)
            ++blue;
    }
    // A sign is mostly one colour; a few pixels of another are its edges and its mark.
    const int enough = static_cast<int>(picture.pixels.size() / 10);
    if (red >= enough && red > yellow && red > blue)
        return BoxIcon::Error;
    if (yellow >= enough && yellow > red && yellow > blue)
        return BoxIcon::Warning;
    if (blue >= enough && blue > red && blue > yellow)
        return BoxIcon::Information;
    return BoxIcon::Unknown;
}

// CreateProcessW, tried again when Wine reports ERROR_INTERNAL_ERROR: its word for a new process
// that ended while Wine was still setting it up, before the program's entry (seen once in a
// whole e2e run in a fresh prefix). Any other failure is the caller's to report.
BOOL CreateProcessRetried(const wchar_t* application, std::wstring& commandLine, BOOL inherit, DWORD flags,
                          std::vector<wchar_t>& environment, const wchar_t* folder, STARTUPINFOW& startup,
                          PROCESS_INFORMATION& started)
{
    // There are at most three attempts with 200 ms between them. commandLine is passed as writable
    // data because CreateProcessW may modify its buffer.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(application, commandLine.data(), nullptr, nullptr, inherit, flags, environment.data(),
                           folder, &startup, &started))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3)
            return FALSE;
        Sleep(200);
    }
}

}  // namespace

// Returns the process handle, which the caller must close, or nullptr if creation failed. When
// output is given, stdout and stderr both go to it, stdin is null, and handle inheritance is
// turned on so the child can use it.
HANDLE StartProcess(const std::wstring& commandLine, const std::vector<EnvironmentChange>& environment,
                    HANDLE output, const std::wstring& workingFolder)
{
    // A copy is made because CreateProcessW needs a writable command line.
    std::wstring line = commandLine;
    std::vector<wchar_t> block = EnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessRetried(nullptr, line, output != nullptr, CREATE_UNICODE_ENVIRONMENT, block,
                              workingFolder.empty() ? nullptr : workingFolder.c_str(), startup, started))
        return nullptr;
    // Only the process handle is kept; the thread handle is closed so it is not leaked.
    CloseHandle(started.hThread);
    return started.hProcess;
}

// Collects every top-level window of the process, hidden ones included, in the order EnumWindows
// reports them.
std::vector<HWND> TopLevelWindowsOf(DWORD process)
{
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ProcessOf(window) == s->process)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Returns the first visible top-level window of the process whose class matches exactly (case
// matters here, unlike ControlById), or nullptr. A null className accepts any class. Returning
// FALSE from the callback ends the enumeration.
HWND TopLevelWindow(DWORD process, const wchar_t* className)
{
    struct Search {
        DWORD process;
        const wchar_t* className;
        HWND found;
    } search{process, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ProcessOf(window) != s->process || !IsWindowVisible(window) ||
                (s->className && ClassName(window) != s->className))
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// EnumChildWindows visits descendants at every depth, so controls nested inside panels are found
// too. The class comparison ignores case.
HWND ControlById(HWND top, int id, const wchar_t* className)
{
    struct Search {
        int id;
        const wchar_t* className;
        HWND found;
    } search{id, className, nullptr};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id || (s->className && !SameName(ClassName(child), s->className)))
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The buffer is one longer than the reported length to hold the terminator. Trimming to the
// smaller of the two counts keeps a failed send (0) or a text that changed between the sends
// within bounds.
std::wstring WindowText(HWND window)
{
    const auto length = static_cast<std::size_t>(Send(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto got = static_cast<std::size_t>(Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(got, length));
    return text;
}

// Leaves a fresh default installation: an empty root, bin and config folder, the marker file, and
// the GUI executable copied over any existing one. Returns false at the first step that fails.
bool InstallDefault(const std::wstring& openvpnGui, const std::string& marker)
{
    // An OpenVPN GUI started by the last run may still be ending: its program stays until then.
    WaitUntil(
        [] {
            // Removal is retried every 50 ms for up to 10 s. If the root still exists after that,
            // the first CreateDirectoryW fails and the function returns false.
            prumo::testing::ScratchFolder::Remove(kDefaultRoot);
            return GetFileAttributesW(kDefaultRoot.c_str()) == INVALID_FILE_ATTRIBUTES;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(50));
    // Folders are made in the listed order because CreateDirectoryW creates one level at a time.
    for (const std::wstring& folder : {kDefaultRoot, kDefaultRoot + L"\\bin", kDefaultConfig}) {
        if (!CreateDirectoryW(folder.c_str(), nullptr))
            return false;
    }
    return prumo::testing::WriteWhole(kDefaultRoot + L"\\" + kInstallationMarker, marker) &&
           CopyFileW(openvpnGui.c_str(), kDefaultExecutable.c_str(), FALSE);
}

bool Image::SaveBmp(const std::wstring& path) const
{
    // 24-bit BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up
    // to 16.
    const auto rowBytes = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD dataBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // Pixel data starts right after the two headers, at 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + dataBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;  // bottom row first
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = dataBytes;

    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    // A positive biHeight means the file stores rows bottom-up, so rows are written from the last
    // one. Each pixel is written as bytes B, G, R.
    for (int y = height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = At(x, y);
            row[static_cast<std::size_t>(x * 3)] = static_cast<char>(pixel & 0xFF);
            row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<char>((pixel >> 8) & 0xFF);
            row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<char>((pixel >> 16) & 0xFF);
        }
        bytes += row;
    }

    return prumo::testing::WriteWhole(path, bytes);
}

// Returns an empty image for an empty or inverted rectangle, or when BitBlt fails.
Image CaptureScreen(const RECT& rect)
{
    Image image;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return image;

    BITMAPINFO format{};
    // The negative height makes the DIB top-down, so its memory is already in reading order and
    // can be copied straight into pixels.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // CAPTUREBLT makes the copy include layered windows.
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT)) {
            // Makes sure GDI has finished writing the bits before they are read.
            GdiFlush();
            const auto* source = static_cast<const std::uint32_t*>(bits);
            image.width = width;
            image.height = height;
            image.pixels.assign(source, source + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (std::uint32_t& pixel : image.pixels)
                pixel &= 0x00FFFFFF;
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

Image CaptureSettled(HWND window, const RECT& screenRect)
{
    // Wine hands a window's drawing to the screen when its thread goes idle: a round trip
    // through the thread, then pictures until two in a row agree.
    auto idle = [&] {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &result);
    };
    idle();
    Image last = CaptureScreen(screenRect);
    Image current;
    WaitUntil(
        [&] {
            idle();
            current = CaptureScreen(screenRect);
            if (current == last)
                return true;
            last = current;
            return false;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(100));
    // If no two pictures agree within 5 s, the latest one is returned unchecked.
    return current;
}

// Each newline-ended line is one event: a decimal number, a DWORD, a name, then any further
// tab-separated fields. For example, "12\t345\tclick\tOK\n" gives {12, 345, "click", {"OK"}}. A
// last line without a newline is ignored, and lines with fewer than three fields are skipped.
std::vector<GuiEvent> ReadGuiDoubleLog(const std::wstring& path)
{
    std::vector<GuiEvent> events;
    const std::string log = prumo::testing::ReadWhole(path);
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        for (std::size_t from = start;;) {
            const std::size_t tab = log.find('\t', from);
            // A tab beyond this line's end belongs to the next line, so the rest of this line
            // becomes the last field.
            if (tab == std::string::npos || tab > end) {
                fields.push_back(log.substr(from, end - from));
                break;
            }
            fields.push_back(log.substr(from, tab - from));
            from = tab + 1;
        }
        if (fields.size() < 3)
            continue;
        events.push_back({std::strtoull(fields[0].c_str(), nullptr, 10),
                          static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10)), fields[2],
                          std::vector<std::string>(fields.begin() + 3, fields.end())});
    }
    return events;
}

// The first call only asks for the size in bytes, terminator included. A value that grew before
// the second call, a missing value, or a value that is not REG_SZ gives nullopt.
std::optional<std::wstring> ReadUserString(const std::wstring& key, const std::wstring& name)
{
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Trims the terminator and any unused slack.
    value.resize(wcslen(value.c_str()));
    return value;
}

// RegCreateKeyExW creates any missing keys along the path. The size includes the terminating NUL,
// as REG_SZ stores it.
bool WriteUserString(const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(opened);
    return ok;
}

// A missing key or value is silently ignored.
void DeleteUserValue(const std::wstring& key, const std::wstring& name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(opened, name.c_str());
    RegCloseKey(opened);
}

// The per-executable X11 driver settings key under HKEY_CURRENT_USER.
std::wstring WineX11SettingsKey(const std::wstring& executableName)
{
    return L"Software\\Wine\\AppDefaults\\" + executableName + L"\\X11 Driver";
}

const char* ToString(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None: return "no icon";
    case BoxIcon::Error: return "error";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Information: return "information";
    case BoxIcon::Unknown: return "unknown icon";
    }
    return "?";
}

// Reports the real screen DPI only once this process is DPI aware, which PrumoApp's constructor
// arranges.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

PrumoApp::PrumoApp(const StartOptions& options)
{
    // Prumo's window is DPI aware; a driver that is not would be shown its places and sizes
    // scaled to 96 DPI, and the screen's DPI as 96.
    SetProcessDPIAware();
    // Only the quoted executable is passed, with no arguments. Naming the application as well
    // means no search path is used.
    std::wstring commandLine = L"\"" + options.executable + L"\"";
    std::vector<wchar_t> environment = EnvironmentBlock(options.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessRetried(options.executable.c_str(), commandLine, FALSE, CREATE_UNICODE_ENVIRONMENT, environment,
                              options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(), startup,
                              started)) {
        // process_ stays unset, so the destructor does nothing and WaitForWindow returns false.
        startError_ = GetLastError();
        return;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    processId_ = started.dwProcessId;
}

// A Prumo still running is killed with exit code 1, with up to 10 s to end, so the next test
// starts without it.
PrumoApp::~PrumoApp()
{
    if (!process_)
        return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
}

HWND PrumoApp::FindForm() const { return TopLevelWindow(processId_, kFormClass); }

// Polls until the form appears or the process ends. It succeeds only if the form exists and also
// answers WM_NULL.
bool PrumoApp::WaitForWindow(std::chrono::milliseconds timeout)
{
    if (!process_)
        return false;
    const bool shown = WaitUntil(
        [&] {
            form_ = FindForm();
            return form_ != nullptr || WaitForSingleObject(process_, 0) != WAIT_TIMEOUT;
        },
        timeout);
    return shown && form_ && Responding();
}

// SMTO_ABORTIFHUNG returns at once, with failure, for a window the system considers hung.
bool PrumoApp::Responding(std::chrono::milliseconds timeout) const
{
    DWORD_PTR result = 0;
    return form_ && SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, static_cast<UINT>(timeout.count()),
                                        &result) != 0;
}

// Names missing from the layout table give nullptr without a search.
HWND PrumoApp::Control(std::string_view name) const
{
    if (!form_ || layout::IndexOf(name) < 0)
        return nullptr;
    return ControlById(form_, layout::IdOf(name));
}

// Reverses Control's mapping: the ID kFirstId + 3 names the fourth table entry. IDs outside the
// table, such as a message box's, give "".
std::string PrumoApp::NameOf(HWND control)
{
    if (!control)
        return "";
    const int index = GetDlgCtrlID(control) - layout::kFirstId;
    if (index >= 0 && index < static_cast<int>(layout::kControls.size()))
        return std::string(layout::kControls[static_cast<std::size_t>(index)].name);
    return "";
}

// For a name that finds no control, Send to a null window yields 0, so Text is empty and Checked
// and Visible are false.
std::wstring PrumoApp::Text(std::string_view name) const { return WindowText(Control(name)); }

void PrumoApp::SetText(std::string_view name, const std::wstring& text) const
{
    Send(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool PrumoApp::Visible(std::string_view name) const { return IsWindowVisible(Control(name)) != FALSE; }

bool PrumoApp::Enabled(std::string_view name) const { return IsWindowEnabled(Control(name)) != FALSE; }

bool PrumoApp::Checked(std::string_view name) const { return Send(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Click waits for Prumo's handler. PostClick returns at once, for clicks that open a modal box,
// which would otherwise hold Send until its 15 s timeout.
void PrumoApp::Click(std::string_view name) const { Send(Control(name), BM_CLICK, 0, 0); }

void PrumoApp::PostClick(std::string_view name) const { PostMessageW(Control(name), BM_CLICK, 0, 0); }

// The point is in the control's client coordinates, and no mouse move is sent first.
void PrumoApp::ClickAt(std::string_view name, POINT point) const
{
    HWND control = Control(name);
    const LPARAM where = MAKELPARAM(point.x, point.y);
    Send(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
    Send(control, WM_LBUTTONUP, 0, where);
}

void PrumoApp::PostKey(WORD virtualKey) const
{
    HWND target = Focus();
    if (!target)
        target = form_;
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    // lParam carries a repeat count of 1 and the scan code in bits 16–23. The key-up adds bit 30
    // (key was down) and bit 31 (being released).
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

// Focus belongs to a thread, so the form's thread is asked through GetGUIThreadInfo; GetFocus
// would only report the driver's own thread.
HWND PrumoApp::Focus() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!form_ || !GetGUIThreadInfo(GetWindowThreadProcessId(form_, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// Finds the first visible #32770 window of the process. The caption is cut to 255 characters.
std::optional<MessageBoxView> PrumoApp::WaitForMessageBox(std::chrono::milliseconds timeout) const
{
    MessageBoxView box;
    const bool found = WaitUntil(
        [&] {
            box.window = TopLevelWindow(processId_, kDialogClass);
            return box.window != nullptr;
        },
        timeout);
    if (!found)
        return std::nullopt;
    wchar_t caption[256] = L"";
    GetWindowTextW(box.window, caption, 256);
    box.caption = caption;
    box.text = WindowText(GetDlgItem(box.window, kMessageBoxTextId));
    return box;
}

BoxIcon PrumoApp::IconOf(const MessageBoxView& box) const
{
    HWND icon = nullptr;
    // Takes the first visible Static child with the SS_ICON style; with none, the box has no icon.
    for (HWND child = GetWindow(box.window, GW_CHILD); child && !icon; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SameName(ClassName(child), L"Static") && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(child))
            icon = child;
    }
    if (!icon)
        return BoxIcon::None;
    RECT rect;
    GetWindowRect(icon, &rect);
    // Until the box is drawn, the screen shows what is behind it: look again until a sign shows.
    BoxIcon seen = BoxIcon::Unknown;
    WaitUntil(
        [&] {
            seen = SignIn(CaptureScreen(rect));
            return seen != BoxIcon::Unknown;
        },
        kTimeout, std::chrono::milliseconds(50));
    return seen;
}

bool PrumoApp::CloseMessageBox(const MessageBoxView& box, std::chrono::milliseconds timeout) const
{
    // Posts an OK button click; success means the box was destroyed or hidden within the timeout.
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }, timeout);
}

// Asks the form to close as its title-bar close would; posting returns without waiting.
void PrumoApp::Close() const { PostMessageW(form_, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::optional<DWORD> PrumoApp::WaitForExit(std::chrono::milliseconds timeout) const
{
    DWORD code = 0;
    // Gives nullopt if the process never started, is still running at the timeout, or its exit
    // code cannot be read.
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &code))
        return std::nullopt;
    return code;
}

bool PrumoApp::MovePointerAway() const
{
    // Wine asks the display to move the pointer only when the place changes, and a move the
    // display did not make is undone by its next event: every try is to a new corner pixel.
    const std::uint32_t hovered = Rgb(palette::kRadioHot.r, palette::kRadioHot.g, palette::kRadioHot.b);
    int corner = 0;
    return WaitUntil(
        [&] {
            // Alternates between (1,1) and (0,0), so every try asks for a new place. Success needs
            // the pointer within the top-left 2×2 pixels and no pixel of the radio hover colour
            // left in the capture.
            corner = 1 - corner;
            SetCursorPos(corner, corner);
            const Image image = Capture();
            POINT at{-1, -1};
            return GetCursorPos(&at) && at.x <= 1 && at.y <= 1 && !image.pixels.empty() &&
                   std::find(image.pixels.begin(), image.pixels.end(), hovered) == image.pixels.end();
        },
        kTimeout, std::chrono::milliseconds(50));
}

Image PrumoApp::Capture() const
{
    // Repaints the whole window, frame and children included, before capturing. RDW_UPDATENOW
    // finishes the painting before RedrawWindow returns.
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rect;
    GetWindowRect(form_, &rect);
    return CaptureSettled(form_, rect);
}

RECT PrumoApp::RectInParent(std::string_view name) const
{
    HWND control = Control(name);
    RECT rect{};
    GetWindowRect(control, &rect);
    // Passing two points converts both corners of the screen rectangle into the parent's client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool PrumoApp::SendDpiChanged(int dpi, const RECT& suggested) const
{
    // The message points at the rectangle, and pointers of this message are not carried
    // across processes: the rectangle is written into Prumo's own memory.
    void* remote = VirtualAllocEx(process_, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return false;
    DWORD_PTR result = 0;
    const bool sent =
        WriteProcessMemory(process_, remote, &suggested, sizeof(RECT), nullptr) &&
        SendMessageTimeoutW(form_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, kSendTimeout, &result) != 0;
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    return sent;
}

// The control's place within a Capture image, which starts at the window's top-left. With the
// window at (100,50) and the control at (130,90), the result starts at (30,40).
RECT PrumoApp::RectInCapture(std::string_view name) const
{
    RECT window{}, control{};
    GetWindowRect(form_, &window);
    GetWindowRect(Control(name), &control);
    OffsetRect(&control, -window.left, -window.top);
    return control;
}

}  // namespace prumo::e2e
