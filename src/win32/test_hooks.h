// What the tests and the benchmark ask of the adapters through the environment. Only a test
// build of the program (PRUMO_TEST_HOOKS, the test_hooks_on library) acts on them; the shipping
// Prumo.exe links test_hooks_off, whose hooks do nothing and read nothing.
//   PRUMO_TEST_NO_DESKTOP_SHELL  set: the desktop's shell is neither asked for its account nor
//                                to start a program (for the tests of the way without it).
//   PRUMO_TEST_HALT_AFTER_CHANGE "k" or "k:milliseconds": a set waits after its k-th change (a
//                                file or a Run value; 0: just before the first), so that a
//                                test can kill it there or hold the folder's lock a while; the event
//                                Local\PrumoTestHalted-<process id> says it got there.
//   PRUMO_TRACE                  a file to which each Trace call appends
//                                "<QueryPerformanceCounter in ms> <what>", so that a timer
//                                outside the process can split a run into its parts.
#pragma once

#include <string>
#include <string_view>

namespace prumo::win32::hooks {

inline constexpr wchar_t kNoDesktopShellVariable[] = L"PRUMO_TEST_NO_DESKTOP_SHELL";
inline constexpr wchar_t kHaltVariable[] = L"PRUMO_TEST_HALT_AFTER_CHANGE";
inline constexpr wchar_t kTraceVariable[] = L"PRUMO_TRACE";

// Whether a test has switched the desktop's shell off (read each time it is asked).
bool NoDesktopShell();

// Told by the file system of every append and rename (UTF-8 paths), from which a test build
// follows a set's journal and its targets, to halt where PRUMO_TEST_HALT_AFTER_CHANGE asks.
void Appended(const std::string& path, std::string_view bytes);
void Moved(const std::string& from, const std::string& to);
// Told by the registry of every value set or deleted: a Run value of a set changed.
void ValueChanged();

// A moment of the run, for the benchmark.
void Trace(const char* what);

}  // namespace prumo::win32::hooks
