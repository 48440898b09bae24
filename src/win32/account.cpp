/*
 * Answers who the process runs as and who sits at the desktop, each as a SID string, by reading
 * process tokens, the shell window's owner and the session's logged-on user. Each function returns
 * empty, zero or false instead of failing when the system will not tell. DesktopAccountSid tries
 * the shell process's token first and falls back on the session's user name looked up to a SID;
 * AccountName goes the other way, from SID text to DOMAIN\name. The wtsapi32.dll functions are
 * fetched through the loaded:: accessors only when a session text is asked for.
 */
#include "account.h"

#include <windows.h>

#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "handles.h"
#include "system_dlls.h"
#include "test_hooks.h"

namespace prumo::win32 {
namespace {

// A process token's user (a TOKEN_USER and the SID it points into); empty when it cannot
// be read.
std::vector<BYTE> TokenUserOfProcess(HANDLE process = GetCurrentProcess())
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw))
        return {};
    const UniqueHandle token(raw);
    DWORD size = 0;
    // This first call only learns the size; it fails with the size set.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    // A size of zero means the first call failed for another reason.
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

// Valid only on a non-empty buffer; the SID points into that same buffer, which must outlive it.
PSID UserSid(std::vector<BYTE>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const UniqueLocal<wchar_t> owned(text);
    return text;
}

// One text the session tells of itself (its user's name, their domain); empty when it tells
// none. wtsapi32.dll is loaded only when this is asked.
std::wstring SessionText(WTS_INFO_CLASS what)
{
    const auto query = loaded::WTSQuerySessionInformationW();
    const auto release = loaded::WTSFreeMemory();
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    // A missing function, a failed query or no buffer all give empty.
    if (!query || !release || !query(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, &buffer, &bytes) || !buffer)
        return {};
    std::wstring text = buffer;
    // The text is copied before the buffer is released.
    release(buffer);
    return text;
}

}  // namespace

bool RunningAsLocalSystem()
{
    std::vector<BYTE> tokenUser = TokenUserOfProcess();
    return !tokenUser.empty() && IsWellKnownSid(UserSid(tokenUser), WinLocalSystemSid) != FALSE;
}

std::wstring CurrentUserSid()
{
    std::vector<BYTE> tokenUser = TokenUserOfProcess();
    return tokenUser.empty() ? std::wstring() : SidText(UserSid(tokenUser));
}

DWORD DesktopShellProcessId()
{
    // A test can switch the shell off, giving 0 as in session 0.
    if (hooks::NoDesktopShell())
        return 0;
    HWND shell = GetShellWindow();
    if (!shell)
        shell = FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD processId = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &processId))
        return 0;
    return processId;
}

std::wstring DesktopShellAccountSid()
{
    const DWORD processId = DesktopShellProcessId();
    if (processId == 0)
        return {};
    // A shell process that cannot be opened gives empty, and SessionUserSid is tried instead.
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    std::vector<BYTE> tokenUser = TokenUserOfProcess(process.get());
    return tokenUser.empty() ? std::wstring() : SidText(UserSid(tokenUser));
}

std::wstring SessionUserSid()
{
    const std::wstring user = SessionText(WTSUserName);
    if (user.empty())
        return {};  // session 0, or nobody logged on
    const std::wstring domain = SessionText(WTSDomainName);
    const std::wstring name = domain.empty() ? user : domain + L"\\" + user;
    DWORD sidBytes = 0, domainLength = 0;
    SID_NAME_USE use;
    // This first lookup only sizes the SID and domain buffers.
    LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidBytes, nullptr, &domainLength, &use);
    if (sidBytes == 0)
        return {};
    std::vector<BYTE> sid(sidBytes);
    // One extra character leaves room for the terminator.
    std::wstring foundDomain(domainLength + 1, L'\0');
    if (!LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sidBytes, foundDomain.data(), &domainLength, &use))
        return {};
    return SidText(sid.data());
}

std::wstring DesktopAccountSid()
{
    const std::wstring owner = DesktopShellAccountSid();
    return owner.empty() ? SessionUserSid() : owner;
}

std::wstring AccountName(const std::wstring& sid)
{
    PSID binary = nullptr;
    if (!ConvertStringSidToSidW(sid.c_str(), &binary))
        return {};
    const UniqueLocal<void> owned(binary);
    DWORD nameLength = 0, domainLength = 0;
    SID_NAME_USE use;
    LookupAccountSidW(nullptr, binary, nullptr, &nameLength, nullptr, &domainLength, &use);
    // The sizing call's lengths include the terminator; a successful lookup sets them without it,
    // hence the resizes below.
    if (nameLength == 0)
        return {};
    std::wstring name(nameLength, L'\0'), domain(domainLength + 1, L'\0');
    if (!LookupAccountSidW(nullptr, binary, name.data(), &nameLength, domain.data(), &domainLength, &use))
        return {};
    name.resize(nameLength);
    domain.resize(domainLength);
    return domain.empty() ? name : domain + L"\\" + name;
}

bool InServiceSession()
{
    DWORD session = 0;
    // A failed session lookup counts as not being in session 0.
    return ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0;
}

}  // namespace prumo::win32
