/*
 * Test hooks called at file, registry and pause steps; built without PRUMO_TEST_HOOKS, they all do
 * nothing. With them, environment variables switch each hook on: a trace file with a timestamped
 * line per call, a flag that hides the desktop shell, and a halt point. The halt follows the
 * journal's appends. A parsed journal starts a new followed set, the replacing marker starts
 * counting, and each matching rename or registry change adds one. When the count reaches the one
 * asked for, the process halts. The followed set and the halt point live in function statics
 * shared by every call.
 */
#include "test_hooks.h"

#ifndef PRUMO_TEST_HOOKS

namespace prumo::win32::hooks {

bool NoDesktopShell() { return false; }
void Appended(const std::string&, std::string_view) {}
void Moved(const std::string&, const std::string&) {}
void ValueChanged() {}
void Trace(const char*) {}

}  // namespace prumo::win32::hooks

#else

#include <windows.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "handles.h"
#include "setup/changes/file_set.h"

namespace prumo::win32::hooks {
namespace {

// The first call gives the size with the zero, and the second gives the length without it, which
// the resize trims to. An unset variable gives an empty string.
std::wstring Variable(const wchar_t* name)
{
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

struct HaltPoint {
    std::size_t changed = 0;
    DWORD waitMs = 60000;
};

std::optional<HaltPoint> ReadHaltPoint()
{
    const std::wstring value = Variable(kHaltVariable);
    if (value.empty())
        return std::nullopt;
    // The format is count or count:milliseconds, and _wtoi reads non-digits as 0. Example: "3:500"
    // halts at the third change for 500 ms, while "3" waits the default 60000.
    HaltPoint halt{static_cast<std::size_t>(_wtoi(value.c_str()))};
    if (const std::size_t colon = value.find(L':'); colon != std::wstring::npos)
        halt.waitMs = static_cast<DWORD>(_wtoi(value.c_str() + colon + 1));
    return halt;
}

// The set being applied, as its journal names it, and how many of its targets changed.
struct FollowedSet {
    SetChanges changes;
    bool replacing = false;
    std::size_t changed = 0;
};

FollowedSet& Followed()
{
    static FollowedSet set;
    return set;
}

void HaltIfAsked(std::size_t changed)
{
    // The halt point is read once, at the first call.
    static const std::optional<HaltPoint> halt = ReadHaltPoint();
    if (!halt || halt->changed != changed)
        return;
    // A manual-reset event, created set and named by process ID, exists while the process sleeps,
    // so a watcher can see that it halted.
    const std::wstring name = L"Local\\PrumoTestHalted-" + std::to_wstring(GetCurrentProcessId());
    if (HANDLE halted = CreateEventW(nullptr, TRUE, TRUE, name.c_str())) {
        Sleep(halt->waitMs);
        CloseHandle(halted);
    }
}

}  // namespace

bool NoDesktopShell() { return GetEnvironmentVariableW(kNoDesktopShellVariable, nullptr, 0) != 0; }

void Appended(const std::string& path, std::string_view bytes)
{
    // Only appends to the journal file are followed.
    if (!path.ends_with(kJournalName))
        return;
    FollowedSet& set = Followed();
    if (std::optional<Journal> journal = ParseJournal(bytes); journal && !journal->changes.empty()) {
        // A new set resets the count and is not replacing until its marker comes.
        set = {std::move(journal->changes), false, 0};
    } else if (bytes == kJournalReplacing) {
        set.replacing = true;
        // Halt point 0 stops as replacing begins, before any target has changed.
        HaltIfAsked(0);
    } else if (bytes == kJournalCommitted) {
        set.replacing = false;
    }
}

void Moved(const std::string& from, const std::string& to)
{
    FollowedSet& set = Followed();
    if (!set.replacing)
        return;
    // A target changed when its new file took its name, or, leaving the set, it went aside.
    for (const auto& change : set.changes) {
        // At most one change counts per rename.
        if (change->MadeByRename(from, to)) {
            HaltIfAsked(++set.changed);
            return;
        }
    }
}

void ValueChanged()
{
    FollowedSet& set = Followed();
    // Each value set or deleted while replacing counts as one changed target.
    if (set.replacing)
        HaltIfAsked(++set.changed);
}

void Trace(const char* what)
{
    static const std::wstring path = Variable(kTraceVariable);
    if (path.empty())
        return;
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    char line[128];
    // The line is the time in milliseconds from the performance counter, to three decimals,
    // followed by the text.
    const int length = std::snprintf(line, sizeof(line), "%.3f %s\n",
                                     static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart),
                                     what);
    // The file is opened for appending and closed again on each line, shared so other processes
    // can read and write it meanwhile.
    const UniqueHandle file = OwnFile(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file && length > 0)
        WriteFile(file.get(), line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace prumo::win32::hooks

#endif
