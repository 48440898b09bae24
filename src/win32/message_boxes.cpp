#include "message_boxes.h"

#include "setup/texts.h"
#include "text.h"

namespace prumo::win32 {

BoxStyle StyleOf(MessageKind kind, const std::wstring& title)
{
    // The tool's own messages carry the warning icon, the confirmation of a save included.
    switch (kind) {
    case MessageKind::Warning: return {Widen(texts::kAttention), MB_OK | MB_ICONWARNING};
    case MessageKind::Confirmation: return {Widen(texts::kConfirmation), MB_OK | MB_ICONWARNING};
    case MessageKind::Error: return {title, MB_OK | MB_ICONERROR};
    }
    return {title, MB_OK};
}

void Win32MessageBoxes::Show(MessageKind kind, const std::string& text)
{
    const BoxStyle style = StyleOf(kind, title_);
    MessageBoxW(owner_, Widen(text).c_str(), style.caption.c_str(), style.flags);
}

}  // namespace prumo::win32
