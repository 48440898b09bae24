// The tool's message boxes: each kind of message with its caption and icon.
#pragma once

#include <windows.h>

#include <string>

#include "setup/machine.h"

namespace prumo::win32 {

// Caption and MessageBox flags of a kind of message; `title` is the application's title,
// the caption of an error.
struct BoxStyle {
    std::wstring caption;
    UINT flags;
};
BoxStyle StyleOf(MessageKind kind, const std::wstring& title);

class Win32MessageBoxes : public MessageBoxes {
public:
    Win32MessageBoxes(HWND owner, std::wstring title) : owner_(owner), title_(std::move(title)) {}
    void Show(MessageKind kind, const std::string& text) override;

private:
    HWND owner_;
    std::wstring title_;
};

}  // namespace prumo::win32
