#include "log_win32.h"

#include <cstdint>
#include <cstdio>

#include "path_resolution.h"
#include "program.h"
#include "setup/text/texts.h"
#include "text.h"

namespace prumo::win32 {
namespace {

std::int64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime);
}

}  // namespace

std::string Timestamp()
{
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME local = utc;
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    // The local time and how far it stands from UTC, in minutes, rounded as zones are.
    const std::int64_t minutes = (Ticks(local) - Ticks(utc) + (Ticks(local) >= Ticks(utc) ? 300000000 : -300000000)) /
                                 600000000;
    const std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
    char text[40];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond, minutes < 0 ? '-' : '+',
                  static_cast<unsigned>(magnitude / 60), static_cast<unsigned>(magnitude % 60));
    return text;
}

namespace {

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
        // A drive's root keeps its backslash ("X:" alone is that drive's current folder).
        const std::wstring parent = full.size() == 2 && full[1] == L':' ? full + L'\\' : full;
        if (!identity.empty() && FileIdentity(parent) == identity)
            return true;
        if (CompareStringOrdinal(parent.c_str(), -1, fullFolder.c_str(), -1, TRUE) == CSTR_EQUAL)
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

namespace {

// Whether a folder on the way to `full` is a link or junction.
bool PassesThroughLink(const std::wstring& full)
{
    for (std::size_t cut = full.find(L'\\', 3); cut != std::wstring::npos; cut = full.find(L'\\', cut + 1)) {
        const DWORD attributes = GetFileAttributesW(LongFormPath(full.substr(0, cut)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
    }
    return false;
}

}  // namespace

SystemError RunLog::OpenFile(const std::wstring& path)
{
    // Run as SYSTEM, the log must not follow a link or junction planted anywhere on its path:
    // no folder on the way may be one, before the file is opened nor after, nor may the file.
    // Short names and drives that stand for folders or shares (SUBST, mapped) are the paths
    // they spell, not links.
    const std::wstring full = FullPath(path);
    if (full.empty())
        return LastError();
    if (PassesThroughLink(full))
        return {ERROR_CANT_ACCESS_FILE, texts::kLogThroughLink};
    UniqueHandle file = OwnFile(CreateFileW(LongFormPath(full).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | kNoImpersonation,
                                            nullptr));
    if (!file)
        return LastError();
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    // Refused once opened: a file made just now goes again, by its handle.
    const auto refuse = [&](SystemError error) {
        if (created) {
            FILE_DISPOSITION_INFO remove{TRUE};
            SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof(remove));
        }
        return error;
    };
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information))
        return refuse(LastError());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return refuse(Error(ERROR_CANT_ACCESS_FILE));
    // A second name would let the log append to a file reached another way (a key, a profile).
    if (information.nNumberOfLinks > 1)
        return refuse({ERROR_CANT_ACCESS_FILE, texts::kLogHasLinks});
    // A folder of the way made a junction while the file was opened.
    if (PassesThroughLink(full))
        return refuse({ERROR_CANT_ACCESS_FILE, texts::kLogThroughLink});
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
