// Drives a running Prumo.exe from another process, as a user would: starts it, finds its
// controls by their layout names, clicks, types, reads what the window shows, answers its
// message boxes and captures it from the screen; and lays out the default installation it
// finds. Shared by the end-to-end tests, the demo and the benchmark. Every wait is bounded.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace prumo::e2e {

// Polls `condition` until it holds or `timeout` passes; true when it held.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

// A change to the environment the program inherits: a value, or nothing to remove it.
struct EnvironmentChange {
    std::wstring name;
    std::optional<std::wstring> value;
};

struct StartOptions {
    std::wstring executable;
    std::wstring workingFolder;  // empty: the caller's
    std::vector<EnvironmentChange> environment;
};

// Starts a program from a whole command line, with the caller's environment and the
// changes; returns its process handle, or null with the last error set.
// `output`, when given, becomes its standard output and error, as a deployment tool that
// collects a program's output hands them over. `workingFolder` empty: the caller's.
HANDLE StartProcess(const std::wstring& commandLine, const std::vector<EnvironmentChange>& environment = {},
                    HANDLE output = nullptr, const std::wstring& workingFolder = {});

// Every top-level window, shown or hidden, that belongs to the process.
std::vector<HWND> TopLevelWindowsOf(DWORD process);

// Pixels of a screen area, top row first, each 0x00RRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Image&) const = default;
    // A 24-bit BMP; false when the file cannot be written.
    bool SaveBmp(const std::wstring& path) const;
};

inline constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

struct MessageBoxView {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
};

// The standard icon a message box shows, told by its colours on the screen: the red disc
// of an error, the yellow sign of a warning, the blue bubble of information.
enum class BoxIcon { None, Error, Warning, Information, Unknown };
const char* ToString(BoxIcon icon);

// The screen under `rect`; empty when the screen cannot be read.
Image CaptureScreen(const RECT& rect);
// The screen under a window, once its painting settled: two pictures in a row agree.
Image CaptureSettled(HWND window, const RECT& screenRect);

// Where OpenVPN is installed when nobody says otherwise, and the Run value Prumo writes.
inline const std::wstring kDefaultRoot = L"C:\\Program Files\\OpenVPN";
inline const std::wstring kDefaultExecutable = kDefaultRoot + L"\\bin\\openvpn-gui.exe";
inline const std::wstring kDefaultConfig = kDefaultRoot + L"\\config";
inline const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline const std::wstring kRunValue = L"OpenVPN";
// The file that marks a default installation as one made by a test or the demo.
inline const std::wstring kInstallationMarker = L"PRUMO-TEST-INSTALLATION.txt";

// A fresh default installation: `openvpnGui` copied in as bin\openvpn-gui.exe, an empty
// config folder, and the marker file holding `marker`. Whatever was there is removed.
bool InstallDefault(const std::wstring& openvpnGui, const std::string& marker);

// The visible top-level window of that class (of any, when null) belonging to that process,
// or null.
HWND TopLevelWindow(DWORD process, const wchar_t* className);
// The descendant of `top` with that control identifier and, when given, that class: the
// form's controls sit on panels, and the file dialog nests boxes with one identifier.
HWND ControlById(HWND top, int id, const wchar_t* className = nullptr);
// The text of a window of another process, asked of the window itself: an edit keeps its
// text where GetWindowText does not look.
std::wstring WindowText(HWND window);

// One line of the OpenVPN GUI double's log (its format is described at the top of
// tests/gui_double/openvpn_gui_double.cpp).
struct GuiEvent {
    ULONGLONG ms = 0;  // GetTickCount64 when it was logged
    DWORD pid = 0;
    std::string kind;
    std::vector<std::string> details;  // empty ones kept: "copydata rescan" has an empty text
};
// The double's log, in order; empty when there is no log yet. A line still being written,
// with no line feed yet, is left for the next read.
std::vector<GuiEvent> ReadGuiDoubleLog(const std::wstring& path);

// String values under HKEY_CURRENT_USER.
std::optional<std::wstring> ReadUserString(const std::wstring& key, const std::wstring& name);
bool WriteUserString(const std::wstring& key, const std::wstring& name, const std::wstring& value);
void DeleteUserValue(const std::wstring& key, const std::wstring& name);

// Where Wine keeps one program's X11 settings. "Managed"="N" there makes Wine draw the
// program's title bars itself, so that screenshots taken without a window manager show them.
std::wstring WineX11SettingsKey(const std::wstring& executableName);

// The DPI of the screen the tests run on: the system's, as Prumo's window sees it.
int ScreenDpi();

class PrumoApp {
public:
    inline static constexpr auto kStartTimeout = std::chrono::seconds(30);
    inline static constexpr auto kTimeout = std::chrono::seconds(15);

    explicit PrumoApp(const StartOptions& options);
    ~PrumoApp();  // ends the process if it is still running
    PrumoApp(const PrumoApp&) = delete;
    PrumoApp& operator=(const PrumoApp&) = delete;

    // False, with the system's error code in StartError(), when the process did not start.
    bool Started() const { return process_ != nullptr; }
    DWORD StartError() const { return startError_; }
    DWORD ProcessId() const { return processId_; }
    HANDLE Process() const { return process_; }

    // Waits until the main window is shown and answers messages.
    bool WaitForWindow(std::chrono::milliseconds timeout = kStartTimeout);
    HWND Form() const { return form_; }
    // True when the window's thread answers a message within the timeout.
    bool Responding(std::chrono::milliseconds timeout = kTimeout) const;

    // A control by its name in the layout table, or null.
    HWND Control(std::string_view name) const;
    std::wstring Text(std::string_view name) const;
    void SetText(std::string_view name, const std::wstring& text) const;
    bool Visible(std::string_view name) const;
    bool Enabled(std::string_view name) const;
    bool Checked(std::string_view name) const;

    // BM_CLICK, waiting for the click to be handled. Not for a button that opens a modal box.
    void Click(std::string_view name) const;
    // BM_CLICK posted: for buttons whose handler shows a modal box.
    void PostClick(std::string_view name) const;
    // A left click at a point of the control's client area, waiting for it to be handled.
    void ClickAt(std::string_view name, POINT point) const;
    // A key pressed and released on the control with the focus, through the message loop.
    void PostKey(WORD virtualKey) const;
    // The control with the keyboard focus in the window's thread.
    HWND Focus() const;
    // The layout name of a control, or "" for a window that is not one.
    static std::string NameOf(HWND control);

    // The first visible dialog box of the process (class #32770), waited for.
    std::optional<MessageBoxView> WaitForMessageBox(std::chrono::milliseconds timeout = kTimeout) const;
    // Which icon the box shows once it is drawn; Unknown when no standard sign shows in time.
    BoxIcon IconOf(const MessageBoxView& box) const;
    // Presses OK and waits for the box to go away.
    bool CloseMessageBox(const MessageBoxView& box, std::chrono::milliseconds timeout = kTimeout) const;

    // Asks the window to close, as its close button does.
    void Close() const;
    // The exit code once the process ended, or nothing when it is still running.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = kTimeout) const;

    // Moves the pointer to the screen's top left corner, away from the window, and waits
    // until no option is drawn hovered. False when that did not happen in time.
    bool MovePointerAway() const;
    // The window as it is on the screen, title bar included, once its painting settled.
    Image Capture() const;
    // A control's rectangle within the window's capture.
    RECT RectInCapture(std::string_view name) const;
    // A control's rectangle within its parent's client area, as the layout places it.
    RECT RectInParent(std::string_view name) const;

    // Sends WM_DPICHANGED as the system does when the window goes to a monitor of another
    // DPI, with the window rectangle it suggests; true once the window handled it.
    bool SendDpiChanged(int dpi, const RECT& suggested) const;

private:
    HWND FindForm() const;

    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    DWORD startError_ = 0;
    HWND form_ = nullptr;
};

}  // namespace prumo::e2e
