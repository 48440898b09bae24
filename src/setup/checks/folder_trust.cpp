/*
 * Decides whether a folder may be trusted: FolderTrustProblem reads the folder's owner and access
 * entries through AccessRights, and UntrustedWriter checks them in order (owner, then the
 * everyone-may-do-all flag, then each allowing entry) against fixed trusted SIDs plus the running
 * account. The first untrusted account becomes the refusal text.
 */
#include "folder_trust.h"

#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr char kEveryoneName[] = "Everyone (S-1-1-0)";

// A domain's administrators ("...-512") or a forest's ("...-519"), S-1-5-21-<domain>-<rid>.
bool IsDomainAdministrators(const std::string& sid)
{
    if (!sid.starts_with("S-1-5-21-"))
        return false;
    // For example, "S-1-5-21-1-2-3-512" counts, but "S-1-5-21-1-2-3-1001" does not.
    return sid.ends_with("-512") || sid.ends_with("-519");
}

bool Trusted(const std::string& sid, const std::string& thisAccount)
{
    // An empty thisAccount matches no SID, so it adds no trusted account.
    return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid ||
           IsDomainAdministrators(sid) || (!thisAccount.empty() && sid == thisAccount);
}

std::string ForPeople(const Trustee& trustee)
{
    // This avoids texts such as "S-1-5-18 (S-1-5-18)".
    if (trustee.name.empty() || trustee.name == trustee.sid)
        return trustee.sid;
    return trustee.name + " (" + trustee.sid + ")";
}

}  // namespace

std::optional<std::string> UntrustedWriter(const Security& security, const std::string& thisAccount)
{
    // The owner may always change who may write.
    if (!Trusted(security.owner.sid, thisAccount))
        return ForPeople(security.owner);
    if (security.everyoneMayDoAll)
        return std::string(kEveryoneName);
    for (const AccessEntry& entry : security.entries) {
        // Inherit-only entries touch only children, not the folder itself, so they are skipped.
        if (entry.allow && !entry.inheritOnly && (entry.rights & kChangingRights) != 0 &&
            !Trusted(entry.trustee.sid, thisAccount))
            return ForPeople(entry.trustee);
    }
    return std::nullopt;
}

std::optional<std::string> FolderTrustProblem(AccessRights& rights, const std::string& folder)
{
    Security security;
    // A failed read yields a refusal rather than an unchecked Security.
    if (const SystemError error = rights.Read(folder, security))
        return FillIn(texts::kFolderRightsUnreadable, {WithoutTrailingStops(error.text)});
    if (const std::optional<std::string> writer = UntrustedWriter(security, rights.ThisAccountSid()))
        return FillIn(texts::kFolderWritableBy, {*writer});
    return std::nullopt;
}

}  // namespace prumo
