/*
 * Reads a file or folder's owner and access list from the system and turns them into a Security
 * value, each trustee carrying its SID text and the account name looked up for it. Read resolves
 * the path to its long form first, copies only allowing and denying entries in list order, and
 * treats a missing access list as everyone allowed everything. ThisAccountSid gives the process
 * account's SID in the same text form, so it can be compared with the trustees read.
 */
#include "access_rights_win32.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "account.h"
#include "handles.h"
#include "path_resolution.h"
#include "text.h"

namespace prumo::win32 {
namespace {

Trustee TrusteeOf(PSID sid)
{
    wchar_t* text = nullptr;
    // A SID that cannot be turned into text gives an empty trustee.
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    // The system allocates the string; owning it frees it when the function returns, after the
    // lookup and narrowing have used it.
    const UniqueLocal<wchar_t> owned(text);
    const std::wstring name = AccountName(text);
    return {Narrow(text), Narrow(name)};
}

}  // namespace

SystemError Win32AccessRights::Read(const std::string& path, Security& security)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring wide = LongFormPath(Widen(path));
    const DWORD status = GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                               &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return Error(status);
    // The owner and access list point into this descriptor, so it must stay alive until Read
    // returns.
    const UniqueLocal<void> owned(descriptor);
    // Cleared only after a successful read, so a failed call leaves the caller's value untouched.
    security = {};
    security.owner = TrusteeOf(owner);
    // A null access list places no restriction on anyone.
    if (!dacl) {
        security.everyoneMayDoAll = true;
        return {};
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* raw = nullptr;
        // A failed entry read returns the error with the entries read so far already in security.
        if (!GetAce(dacl, index, &raw))
            return LastError();
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        // Allowing and denying entries name their account the same way; other kinds (object,
        // callback, audit) do not decide who may write a file.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            continue;
        // A denying entry has the same layout as an allowing one, so this one view reads both.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        AccessEntry entry;
        entry.trustee = TrusteeOf(const_cast<DWORD*>(&ace->SidStart));
        entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        // An inherit-only entry applies to children, not to this object itself.
        entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        entry.rights = ace->Mask;
        security.entries.push_back(std::move(entry));
    }
    return {};
}

std::string Win32AccessRights::ThisAccountSid() { return Narrow(CurrentUserSid()); }

}  // namespace prumo::win32
