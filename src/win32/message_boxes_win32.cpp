#include "message_boxes_win32.h"

#include "setup/text/texts.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// Caption and MessageBox flags of a kind of message; `title` is the application's title,
// the caption of an error.
struct BoxStyle {
    std::wstring caption;
    UINT flags;
};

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

}  // namespace

void Win32MessageBoxes::Show(MessageKind kind, const std::string& text)
{
    const BoxStyle style = StyleOf(kind, title_);
    MessageBoxW(owner_, Widen(text).c_str(), style.caption.c_str(), style.flags);
}

}  // namespace prumo::win32
