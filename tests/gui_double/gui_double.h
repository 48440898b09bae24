// What the tests share with the double of OpenVPN GUI: the real program's protocol, and the
// double's own way to end every running instance.
#pragma once

#include "win32/openvpn_gui_protocol.h"

namespace prumo::testing {

// A manual-reset event: once signalled, every instance of the double ends.
inline constexpr wchar_t kGuiDoubleQuitEvent[] = L"Local\\PrumoGuiDoubleQuit";

}  // namespace prumo::testing
