// The main window, Form1: the installation's executable, the role, the server's address and
// port, and the save button. It owns the setup state and asks the setup logic for every
// decision.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "form_layout.h"
#include "layout_scale.h"
#include "setup/model/state.h"
#include "win32/file_system_win32.h"

namespace prumo {

class TForm1 {
public:
    inline static constexpr wchar_t kClassName[] = L"TForm1";

    TForm1(HINSTANCE instance, std::wstring title);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1();

    // Creates the window, laid out at the DPI of its monitor and centred on the screen, and
    // shows it. False when the system refused to create it.
    bool Show(int showCommand);
    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // The controls, made at their places at dpi_ (the window's), then styled.
    void CreateControls();
    // The form at dpi_: the controls' places, fonts, pictures and the window's icons.
    void MakeFonts();
    void LoadIcons();
    void LayOutControls();  // places the controls, then styles them
    void StyleControls();   // fonts, edits' frames, labels' widths, pictures, the panels' edges
    void AlignPanels(int width, int height);
    void OnDpiChanged(int dpi, const RECT& suggested);
    LRESULT OnCommand(int id, int code, HWND sender);
    LRESULT OnControlColor(HDC dc, HWND control, bool edit);

    // The form's event handlers.
    void FormCreate();
    void GroupBox1Click(HWND sender);
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The state from the controls, and the controls from the state.
    void ReadControls();
    void ShowState();

    // The application's default error box.
    void ShowError(const std::string& text) const;

    HWND Control(std::string_view name) const { return controls_[static_cast<std::size_t>(layout::IndexOf(name))]; }
    std::string Text(std::string_view name) const;

    HINSTANCE instance_;
    std::wstring title_;
    HWND window_ = nullptr;
    std::array<HWND, layout::kControls.size()> controls_{};
    int dpi_ = layout::kDesignDpi;  // the DPI the form is laid out at
    std::array<HFONT, layout::kFontHeights.size()> fonts_{};  // one for each of the layout's heights
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;

    SetupState state_;
    win32::Win32FileSystem files_;
    std::wstring bundleFolder_;
    bool busy_ = false;  // a save or the file dialog is running; a click meanwhile is ignored
    bool closeRequested_ = false;  // asked to close while busy: closes once the action ends
};

}  // namespace prumo
