/*
 * Starts programs for the setup: Launch hands a program to the desktop's shell and falls back to
 * ShellExecuteW when the shell reports a failure, keeping the shell's reason for
 * StartedDirectlyBecause. Run starts a program directly with CreateProcessW and waits for it,
 * ending it when the timeout passes. Both pass through StartProgram or RunToEnd between two trace
 * points. Failures become a SystemError from the last error or from the shell's own return code.
 */
#include "launcher.h"

#include <windows.h>

#include <shellapi.h>

#include "desktop_shell.h"
#include "handles.h"
#include "system_dlls.h"
#include "text.h"
#include "test_hooks.h"

namespace prumo::win32 {

SystemError Win32Launcher::Launch(const std::string& executable, const std::string& parameters)
{
    hooks::Trace("launch begin");
    const SystemError error = StartProgram(executable, parameters);
    hooks::Trace("launch end");
    return error;
}

void Win32Launcher::Prepare()
{
    // A shell object not yet used is kept for the next launch; a used one is replaced by a new
    // one.
    if (shell_ && !shellUsed_)
        return;
    shell_.reset();  // a used one serves no other launch
    shell_ = std::make_unique<DesktopShell>();
    shellUsed_ = false;
}

SystemError Win32Launcher::StartProgram(const std::string& executable, const std::string& parameters)
{
    directReason_.reset();
    // The desktop's shell tells nobody of a program it cannot start: one that is not there
    // is reported here.
    const std::wstring program = Widen(executable);
    // Checked before the shell is tried, since the shell would not report a missing file.
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return LastError();
    Prepare();
    // Marked as used before launching, so even a failed launch makes the next Prepare build a new
    // shell object.
    shellUsed_ = true;
    const SystemError shell = shell_->Launch(program, Widen(parameters));
    if (!shell)
        return {};
    // The shell's reason is kept even if the direct start below fails too.
    directReason_ = shell.text;
    const auto shellExecute = loaded::ShellExecuteW();
    if (!shellExecute)
        return LastError();
    // Cleared first so a failure can be told apart from one the call left no last error for.
    SetLastError(ERROR_SUCCESS);
    const auto result = reinterpret_cast<INT_PTR>(shellExecute(nullptr, nullptr, Widen(executable).c_str(),
                                                               Widen(parameters).c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; 32 and below are error codes.
    if (result > 32)
        return {};
    const DWORD last = GetLastError();
    if (last != ERROR_SUCCESS)
        return Error(last);
    // Without a last error, the shell's own code says what went wrong.
    switch (result) {
    // Zero means the system ran out of memory or resources, so it is reported with SE_ERR_OOM.
    case 0:
    case SE_ERR_OOM: return Error(ERROR_NOT_ENOUGH_MEMORY);
    case SE_ERR_SHARE: return Error(ERROR_SHARING_VIOLATION);
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return Error(ERROR_NO_ASSOCIATION);
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return Error(ERROR_DDE_FAIL);
    case SE_ERR_DLLNOTFOUND: return Error(ERROR_DLL_NOT_FOUND);
    // The remaining shell codes, such as SE_ERR_FNF, share their numbers with the matching Win32
    // errors and pass through unchanged.
    default: return Error(static_cast<DWORD>(result));  // file or path not found, access denied, bad format
    }
}

RunResult Win32Launcher::Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs)
{
    hooks::Trace("run begin");
    const RunResult result = RunToEnd(executable, parameters, timeoutMs);
    hooks::Trace("run end");
    return result;
}

RunResult Win32Launcher::RunToEnd(const std::string& executable, const std::string& parameters, unsigned timeoutMs)
{
    const std::wstring program = Widen(executable);
    // The program is quoted so spaces in its path are kept, and the parameters follow unchanged,
    // so they must start with their own space: "C:\a b\x.exe" with " /q" gives "C:\a b\x.exe" /q
    // in quotes.
    std::wstring commandLine = L"\"" + program + L"\"" + Widen(parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // The command line is passed as a writable buffer because CreateProcessW may change it in
    // place.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return {RunResult::Status::NotStarted, 0, LastError()};
    const UniqueHandle process(started.hProcess);
    CloseHandle(started.hThread);
    // Anything but the process ending, whether the timeout or a failed wait, ends the process with
    // ERROR_TIMEOUT as its exit code.
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), ERROR_TIMEOUT);
        return {RunResult::Status::TimedOut, 0, {}};
    }
    DWORD code = 0;
    // A process that ran but whose exit code cannot be read is reported as not started, with the
    // last error.
    if (!GetExitCodeProcess(process.get(), &code))
        return {RunResult::Status::NotStarted, 0, LastError()};
    return {RunResult::Status::Exited, code, {}};
}

}  // namespace prumo::win32
