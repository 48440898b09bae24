// The installer's custom actions (prumo-msi.dll, in the package's Binary table). Two read the
// public properties while the installation is planned and hand the command to run to the
// deferred action of the same kind (as its CustomActionData); the deferred ones run the
// installed Prumo.exe as the installer's service (SYSTEM) once the files are in place, copy
// each line it writes into the installer's log, and fail the installation when Prumo failed:
//   PrepareSave -> Save      the save, with /papel and the switches the properties name
//   PrepareRemove -> Remove  /remover, before the files go
// A save ending with 4 (the files and the log-on start in, a later step not done) is no
// failure: its lines say what is left. The installer undoes the installation of a failed save,
// and the uninstallation of a failed removal, which changed nothing.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <optional>
#include <string>
#include <variant>

#include "action_command.h"
#include "msi_texts.h"

namespace prumo::msi {
namespace {

// What each deferred action is called, the name its data travels under.
constexpr wchar_t kSaveAction[] = L"PrumoSave";
constexpr wchar_t kRemoveAction[] = L"PrumoRemove";

// Prumo's exit codes this package reads: done, and done but for a later step.
constexpr DWORD kPrumoDone = 0;
constexpr DWORD kPrumoIncomplete = 4;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void Reset()
    {
        if (handle_)
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

std::wstring Property(MSIHANDLE install, const wchar_t* name)
{
    wchar_t probe[1] = L"";
    DWORD size = 0;
    if (MsiGetPropertyW(install, name, probe, &size) != ERROR_MORE_DATA)
        return {};
    std::wstring value(size + 1, L'\0');
    size = static_cast<DWORD>(value.size());
    if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(size);
    return value;
}

// One message, shown as written: in the log for `kind` INSTALLMESSAGE_INFO, also in a box for
// INSTALLMESSAGE_ERROR when the installation has a window.
void Tell(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text)
{
    PMSIHANDLE record = MsiCreateRecord(1);
    if (record == 0)
        return;
    MsiRecordSetStringW(record, 0, LiteralForLog(text).c_str());
    const UINT flags = kind == INSTALLMESSAGE_ERROR ? MB_OK | MB_ICONERROR : 0;
    MsiProcessMessage(install, static_cast<INSTALLMESSAGE>(kind | flags), record);
}

void Note(MSIHANDLE install, const std::wstring& text) { Tell(install, INSTALLMESSAGE_INFO, text); }

UINT Fail(MSIHANDLE install, const std::wstring& text)
{
    Tell(install, INSTALLMESSAGE_ERROR, text);
    return ERROR_INSTALL_FAILURE;
}

std::wstring SystemText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"erro " + std::to_wstring(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

std::wstring FromUtf8(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// Copies Prumo's complete lines out of `pending` into the log; with `all`, the last one too.
void CopyLines(MSIHANDLE install, std::string& pending, bool all)
{
    for (;;) {
        std::size_t end = pending.find('\n');
        if (end == std::string::npos) {
            if (!all || pending.empty())
                return;
            end = pending.size();
        }
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1 <= pending.size() ? end + 1 : end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            Note(install, texts::Fill(texts::kPrumoLine, {FromUtf8(line)}));
    }
}

// Whatever the pipe holds now, without waiting for more.
bool ReadAvailable(HANDLE pipe, std::string& pending)
{
    bool read = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return read;
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, chunk, available < sizeof(chunk) ? available : sizeof(chunk), &got, nullptr) || got == 0)
            return read;
        pending.append(chunk, got);
        read = true;
    }
}

// Runs the command with its standard output and error into a pipe, copying each line to the
// log as it comes; its exit code, or nothing when it did not start or ran past its limit (the
// log says which). The pipe is read only while Prumo.exe runs and right after it ends: a
// program it started may keep the pipe open, and is not waited for.
std::optional<DWORD> RunPrumo(MSIHANDLE install, const ActionCommand& command)
{
    Note(install, texts::Fill(texts::kRunning, {command.commandLine}));
    const auto cannotStart = [&](DWORD error) {
        Note(install, texts::Fill(texts::kCannotStart, {command.program, SystemText(error)}));
        return std::nullopt;
    };

    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) ||
        !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0))
        return cannotStart(GetLastError());

    // Prumo.exe inherits the pipe's writing end and no other handle of the installer's.
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::string listMemory(listSize, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    HANDLE inherited = writeEnd.get();
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize))
        return cannotStart(GetLastError());
    const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                                  sizeof(inherited), nullptr, nullptr);
    const DWORD listError = GetLastError();

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = writeEnd.get();
    startup.lpAttributeList = list;
    wchar_t systemFolder[MAX_PATH] = L"";
    const UINT systemLength = GetSystemDirectoryW(systemFolder, MAX_PATH);
    std::wstring commandLine = command.commandLine;
    PROCESS_INFORMATION process{};
    const bool started =
        listed && CreateProcessW(command.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                 systemLength > 0 && systemLength < MAX_PATH ? systemFolder : nullptr,
                                 &startup.StartupInfo, &process);
    const DWORD startError = listed ? GetLastError() : listError;
    DeleteProcThreadAttributeList(list);
    writeEnd.Reset();
    if (!started)
        return cannotStart(startError);
    Handle processHandle(process.hProcess);
    CloseHandle(process.hThread);

    std::string pending;
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG{command.limitSeconds} * 1000;
    for (;;) {
        const bool read = ReadAvailable(readEnd.get(), pending);
        CopyLines(install, pending, false);
        if (WaitForSingleObject(processHandle.get(), 0) == WAIT_OBJECT_0) {
            ReadAvailable(readEnd.get(), pending);
            CopyLines(install, pending, true);
            break;
        }
        if (GetTickCount64() >= deadline) {
            TerminateProcess(processHandle.get(), ERROR_TIMEOUT);
            WaitForSingleObject(processHandle.get(), 5000);
            ReadAvailable(readEnd.get(), pending);
            CopyLines(install, pending, true);
            Note(install, texts::Fill(texts::kTimedOut, {std::to_wstring(command.limitSeconds)}));
            return std::nullopt;
        }
        if (!read)
            WaitForSingleObject(processHandle.get(), 50);
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(processHandle.get(), &exitCode))
        return cannotStart(GetLastError());
    Note(install, texts::Fill(texts::kEnded, {std::to_wstring(exitCode)}));
    return exitCode;
}

SaveProperties ReadProperties(MSIHANDLE install)
{
    return {Property(install, L"PAPEL"),    Property(install, L"SERVIDOR"), Property(install, L"PORTA"),
            Property(install, L"CREDENCIAIS"), Property(install, L"SERVICO"),  Property(install, L"TODOS"),
            Property(install, L"AGUARDAR"), Property(install, L"LOG")};
}

std::wstring InstallFolder(MSIHANDLE install)
{
    std::wstring folder = Property(install, L"INSTALLDIR");
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

UINT Prepare(MSIHANDLE install, const wchar_t* action, const std::variant<ActionCommand, std::wstring>& built)
{
    if (const std::wstring* refused = std::get_if<std::wstring>(&built))
        return Fail(install, *refused);
    const std::wstring data = Encode(std::get<ActionCommand>(built));
    return MsiSetPropertyW(install, action, data.c_str()) == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

// The deferred action's command, run; its exit code, or nothing when it could not be run.
std::optional<DWORD> RunData(MSIHANDLE install)
{
    const std::optional<ActionCommand> command = Decode(Property(install, L"CustomActionData"));
    if (!command) {
        Note(install, texts::kNoCommand);
        return std::nullopt;
    }
    return RunPrumo(install, *command);
}

}  // namespace
}  // namespace prumo::msi

using namespace prumo::msi;

extern "C" UINT __stdcall PrepareSave(MSIHANDLE install)
{
    return Prepare(install, kSaveAction, SaveCommand(InstallFolder(install), ReadProperties(install)));
}

extern "C" UINT __stdcall PrepareRemove(MSIHANDLE install)
{
    return Prepare(install, kRemoveAction, RemoveCommand(InstallFolder(install), ReadProperties(install)));
}

extern "C" UINT __stdcall Save(MSIHANDLE install)
{
    const std::optional<DWORD> code = RunData(install);
    if (code == kPrumoDone)
        return ERROR_SUCCESS;
    if (code == kPrumoIncomplete) {
        Note(install, texts::kSaveIncomplete);
        return ERROR_SUCCESS;
    }
    return Fail(install, texts::kSaveFailed);
}

extern "C" UINT __stdcall Remove(MSIHANDLE install)
{
    const std::optional<DWORD> code = RunData(install);
    if (code == kPrumoDone || code == kPrumoIncomplete)
        return ERROR_SUCCESS;
    return Fail(install, texts::kRemoveFailed);
}
