// Moments for the benchmark: with PRUMO_TRACE naming a file, each Trace call appends a line
// "<QueryPerformanceCounter in ms> <what>" to it, so that a timer outside the process can
// split a run into its parts. Without the variable nothing is written.
#pragma once

namespace prumo::win32 {

inline constexpr wchar_t kTraceVariable[] = L"PRUMO_TRACE";

void Trace(const char* what);

}  // namespace prumo::win32
