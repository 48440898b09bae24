// The tool's message boxes: each kind of message with its caption and icon (a warning's and
// a confirmation's are the tool's own, with the warning icon; an error's is the title).
#pragma once

#include <windows.h>

#include <string>

#include "setup/ports/message_boxes.h"

namespace prumo::win32 {

class Win32MessageBoxes : public MessageBoxes {
public:
    Win32MessageBoxes(HWND owner, std::wstring title) : owner_(owner), title_(std::move(title)) {}
    void Show(MessageKind kind, const std::string& text) override;

private:
    HWND owner_;
    std::wstring title_;
};

}  // namespace prumo::win32
