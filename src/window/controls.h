// The window's own controls in the smoky-quartz look: raised panels, the option group,
// flat glyph buttons that never take the focus, flat edits and custom-drawn options.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "palette.h"

namespace prumo::controls {

inline constexpr wchar_t kPanelClass[] = L"TPanel";
inline constexpr wchar_t kGroupBoxClass[] = L"TGroupBox";
inline constexpr wchar_t kSpeedButtonClass[] = L"TSpeedButton";

void RegisterClasses(HINSTANCE instance);

inline COLORREF Color(palette::Rgb c) { return RGB(c.r, c.g, c.b); }

// One brush per colour for the life of the process.
HBRUSH Brush(palette::Rgb c);

// A device context for measuring text as the screen shows it, made once: it measures as a
// control's own does, which the system is slower to hand out.
HDC MeasuringDc();

// The colours of text drawn straight on a control's parent: a panel's or the form's.
const palette::TextPair& TextOnParent(HWND control);

// Gives a speed button its pictures: a strip of `count` images of equal width, 32 bits with
// premultiplied alpha; the second image, when there is one, shows the disabled state. The
// button keeps the bitmap, and lets go of the pictures it had.
void SetGlyph(HWND button, HBITMAP strip, int count);

// Tells a speed button or the option group the DPI it is laid out at: the gaps and insets
// it draws follow it. 96 until told.
void SetDpi(HWND control, int dpi);

// Flat border (brass while focused) and the text centred in the edit's height. Called again
// after the edit's size or font changed, it centres the text anew.
void StyleEdit(HWND edit);

// Paints an option button laid out at `dpi` in answer to its NM_CUSTOMDRAW notification.
LRESULT DrawOption(const NMCUSTOMDRAW& draw, int dpi);

}  // namespace prumo::controls
