#include "log_win32.h"

#include <cstdio>

#include "path_resolution.h"
#include "program.h"
#include "setup/text/texts.h"
#include "text.h"

namespace prumo::win32 {
namespace {

std::string Timestamp()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

// Line ends as Windows writes them.
std::string WithCrLf(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

void WriteAll(HANDLE handle, const std::string& bytes)
{
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The path the system resolved an open file to, without the "\\?\" form: empty when it cannot
// tell.
std::wstring FinalPath(HANDLE file)
{
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length + 1);
    }
    if (final.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + final.substr(8);
    if (final.starts_with(L"\\\\?\\"))
        return final.substr(4);
    return final;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool IsInsideFolder(const std::wstring& file, const std::wstring& folder)
{
    const std::wstring identity = FileIdentity(folder);
    std::wstring full = FullPath(file);
    const std::wstring fullFolder = FullPath(folder);
    // Each folder above the file, compared by identity where the folder opens (whatever the
    // spelling), else by its path in any case.
    for (std::size_t cut; (cut = full.find_last_of(L'\\')) != std::wstring::npos && cut > 0;) {
        full.resize(cut);
        if (!identity.empty() && FileIdentity(full) == identity)
            return true;
        if (CompareStringOrdinal(full.c_str(), -1, fullFolder.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

ConsoleOutput::ConsoleOutput()
{
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!output_ || output_ == INVALID_HANDLE_VALUE || GetFileType(output_) == FILE_TYPE_UNKNOWN) {
        output_ = nullptr;
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return;
        owned_ = OwnFile(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        output_ = owned_.get();
    }
    DWORD mode = 0;
    console_ = output_ && GetConsoleMode(output_, &mode);
}

void ConsoleOutput::Write(const std::string& text)
{
    if (!output_)
        return;
    const std::string lines = WithCrLf(text);
    if (console_) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = Widen(lines);
        DWORD written = 0;
        if (WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return;
    }
    WriteAll(output_, lines);
}

SystemError RunLog::OpenFile(const std::wstring& path)
{
    // Run as SYSTEM, the log must not follow a link or junction planted anywhere on its path:
    // no folder on the way may be one, and the file opened must be the one asked for.
    const std::wstring full = FullPath(path);
    if (full.empty())
        return LastError();
    for (std::size_t cut = full.find(L'\\', 3); cut != std::wstring::npos; cut = full.find(L'\\', cut + 1)) {
        const DWORD attributes = GetFileAttributesW(LongFormPath(full.substr(0, cut)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return {ERROR_CANT_ACCESS_FILE, texts::kLogThroughLink};
    }
    UniqueHandle file = OwnFile(CreateFileW(LongFormPath(full).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return LastError();
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information))
        return LastError();
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Error(ERROR_CANT_ACCESS_FILE);
    // A second name would let the log append to a file reached another way (a key, a profile).
    if (information.nNumberOfLinks > 1)
        return {ERROR_CANT_ACCESS_FILE, texts::kLogHasLinks};
    if (!SamePath(FinalPath(file.get()), full)) {
        // Made just now somewhere else than asked: it goes again, by its handle.
        if (created) {
            FILE_DISPOSITION_INFO remove{TRUE};
            SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof(remove));
        }
        return {ERROR_CANT_ACCESS_FILE, texts::kLogThroughLink};
    }
    file_ = std::move(file);
    return {};
}

void RunLog::Note(const std::string& line)
{
    const std::string stamped = Timestamp() + " " + line + "\n";
    console_.Write(stamped);
    if (file_)
        WriteAll(file_.get(), WithCrLf(stamped));
}

void RunLog::Show(MessageKind kind, const std::string& text)
{
    switch (kind) {
    case MessageKind::Warning: Note(std::string(texts::kAttention) + ": " + text); break;
    case MessageKind::Confirmation: Note(std::string(texts::kConfirmation) + ": " + text); break;
    case MessageKind::Error: Note(Narrow(ApplicationTitle()) + ": " + text); break;
    }
}

}  // namespace prumo::win32
