/*
 * Starts programs for the setup: Launch asks the desktop's shell first, and when the shell reports
 * a failure it starts the program itself with the token of the desktop's shell process, as the
 * person at the desktop. The shell's reason is kept for StartedDirectlyBecause only when that
 * direct start succeeds. Run starts a program with CreateProcessW in its own folder and waits for
 * it up to a timeout. Both paths start programs in the folder of their file when the path has one.
 */
#include "launcher_win32.h"

#include <windows.h>

#include "account.h"
#include "desktop_shell.h"
#include "handles.h"
#include "setup/text/texts.h"
#include "test_hooks.h"
#include "text.h"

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
    // A shell object not yet used is kept; a used one is replaced by a new one.
    if (shell_ && !shellUsed_)
        return;
    shell_.reset();  // a used one serves no other launch
    shell_ = std::make_unique<DesktopShell>();
    shellUsed_ = false;
}

namespace {

// The folder of a program's file: where it is started, rather than in this process's current
// folder (often a share, or the folder the file dialog last showed).
std::wstring FolderOf(const std::wstring& program)
{
    const std::size_t cut = program.find_last_of(L"\\/");
    // Cuts at the last slash of either kind: "C:\Tools\app.exe" gives "C:\Tools", and a bare
    // "app.exe" gives an empty string, which callers pass as null so the current folder is
    // inherited.
    return cut == std::wstring::npos ? std::wstring() : program.substr(0, cut);
}

// Starts the program with the token of the desktop's shell process: as the person at the
// desktop, with their own elevation, whoever this process runs as.
SystemError StartAsDesktopAccount(const std::wstring& program, const std::wstring& parameters)
{
    const DWORD shellId = DesktopShellProcessId();
    // No shell process to copy the token from: the error carries a text for the person running the
    // setup.
    if (shellId == 0)
        return {ERROR_NOT_FOUND, texts::kNoDesktopToStartGui};
    const UniqueHandle shell(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellId));
    if (!shell)
        return LastError();
    HANDLE raw = nullptr;
    // Only querying and duplicating are asked for; the token used to start the program is the copy
    // made next.
    if (!OpenProcessToken(shell.get(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw))
        return LastError();
    const UniqueHandle shellToken(raw);
    // CreateProcessWithTokenW needs a primary token, so the shell's token is duplicated as one;
    // raw is reused only after its first value has its owner.
    if (!DuplicateTokenEx(shellToken.get(),
                          TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, &raw))
        return LastError();
    const UniqueHandle token(raw);
    // Parameters follow the quoted program as given, so they must begin with their own space.
    std::wstring commandLine = L"\"" + program + L"\"" + parameters;
    const std::wstring folder = FolderOf(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // Without STARTF_USESHOWWINDOW the wShowWindow value above would be ignored.
    if (!CreateProcessWithTokenW(token.get(), 0, program.c_str(), commandLine.data(), 0, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return LastError();
    // The program is not waited for, so both handles are closed right away.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}

}  // namespace

SystemError Win32Launcher::StartProgram(const std::string& executable, const std::string& parameters)
{
    directReason_.reset();
    // The desktop's shell tells nobody of a program it cannot start: one that is not there
    // is reported here.
    const std::wstring program = Widen(executable);
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return LastError();
    Prepare();
    shellUsed_ = true;
    // The shell also gets the program's folder, so it starts where a direct start would.
    const SystemError shell = shell_->Launch(program, Widen(parameters), FolderOf(program));
    if (!shell)
        return {};
    // Tried only after the shell failed; on success the shell's failure text becomes the reason
    // reported, and on failure the direct start's error is returned and no reason is kept.
    const SystemError direct = StartAsDesktopAccount(program, Widen(parameters));
    if (!direct)
        directReason_ = shell.text;
    return direct;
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
    std::wstring commandLine = L"\"" + program + L"\"" + Widen(parameters);
    const std::wstring folder = FolderOf(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // An empty folder becomes null, so a program given without a path runs in this process's
    // current folder.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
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
