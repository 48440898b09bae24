#include "account.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

#include "handles.h"

namespace prumo::win32 {
namespace {

// The process token's user (a TOKEN_USER and the SID it points into); empty when it cannot
// be read.
std::vector<BYTE> TokenUserOfProcess()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID UserSid(std::vector<BYTE>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

}  // namespace

bool RunningAsLocalSystem()
{
    std::vector<BYTE> tokenUser = TokenUserOfProcess();
    return !tokenUser.empty() && IsWellKnownSid(UserSid(tokenUser), WinLocalSystemSid) != FALSE;
}

std::wstring CurrentUserSid()
{
    std::vector<BYTE> tokenUser = TokenUserOfProcess();
    wchar_t* sid = nullptr;
    if (tokenUser.empty() || !ConvertSidToStringSidW(UserSid(tokenUser), &sid))
        return {};
    const UniqueLocal<wchar_t> owned(sid);
    return sid;
}

bool InServiceSession()
{
    DWORD session = 0;
    return ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0;
}

}  // namespace prumo::win32
