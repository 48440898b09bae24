/*
 * Checks UntrustedWriter, which takes a folder's security (owner, a flag, access entries) and the
 * SID of the administrator running the tool. It returns nothing when only trusted accounts can
 * change the folder. Otherwise it returns one account that can, written as "name (SID)". Each row
 * of the table below is run as its own named test through one parameterized check.
 */
#include <gtest/gtest.h>

#include "setup/checks/folder_trust.h"

namespace prumo {
namespace {

// Each trustee pairs a SID with an account name. kDomainAdmins and kThisAdministrator share kAna's
// domain prefix, yet the cases expect only kAna to be named as a writer.
const Trustee kSystem{"S-1-5-18", "NT AUTHORITY\\SYSTEM"};
const Trustee kAdministrators{"S-1-5-32-544", "BUILTIN\\Administrators"};
const Trustee kTrustedInstaller{kTrustedInstallerSid, "NT SERVICE\\TrustedInstaller"};
const Trustee kUsers{"S-1-5-32-545", "BUILTIN\\Users"};
const Trustee kAuthenticatedUsers{"S-1-5-11", "NT AUTHORITY\\Authenticated Users"};
const Trustee kCreatorOwner{"S-1-3-0", "CREATOR OWNER"};
const Trustee kAna{"S-1-5-21-7-8-9-1001", "EMPRESA\\ana"};
const Trustee kDomainAdmins{"S-1-5-21-7-8-9-512", "EMPRESA\\Domain Admins"};
const Trustee kThisAdministrator{"S-1-5-21-7-8-9-500", "EMPRESA\\admin"};

// These masks are used only as rights bits. Read-and-execute alone leaves Users trusted; Modify,
// or read-and-execute with 0x2 added, makes UntrustedWriter name Users.
constexpr std::uint32_t kFullControl = 0x1F01FF;
constexpr std::uint32_t kModify = 0x1301BF;
constexpr std::uint32_t kReadAndExecute = 0x1200A9;

// Builds an allowing entry. With inheritOnly set, the entry applies only to what is created
// inside, and the cases expect it to be ignored.
AccessEntry Allow(const Trustee& who, std::uint32_t rights, bool inheritOnly = false)
{
    return {who, true, inheritOnly, rights};
}

// What "Program Files" gives a folder an installer makes there.
std::vector<AccessEntry> ProgramFilesEntries()
{
    // With TrustedInstaller or Administrators as owner, these five entries give no writer: Users
    // may only read and execute, and CREATOR OWNER's entry is inherit-only.
    return {Allow(kTrustedInstaller, kFullControl), Allow(kSystem, kFullControl), Allow(kAdministrators, kFullControl),
            Allow(kUsers, kReadAndExecute), Allow(kCreatorOwner, kFullControl, true)};
}

struct TrustCase {
    const char* name;
    Security security;
    std::optional<std::string> writer;  // who the refusal names
};

class FolderTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(FolderTrust, NamesWhoElseMayChangeIt)
{
    // The running administrator is always kThisAdministrator here, so an owner or entry for that
    // SID counts as trusted.
    EXPECT_EQ(GetParam().writer, UntrustedWriter(GetParam().security, kThisAdministrator.sid));
}

// A deny entry listed before an allow entry for the same rights still leaves Users named, so deny
// entries do not offset allows. A true flag with no entries yields "Everyone (S-1-1-0)". A trustee
// with an empty name is reported by bare SID. The lambda turns each row's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderTrust,
    ::testing::Values(
        TrustCase{"ProgramFilesAsTheInstallerLeavesIt", {kTrustedInstaller, false, ProgramFilesEntries()}, std::nullopt},
        TrustCase{"OwnedByAdministrators", {kAdministrators, false, ProgramFilesEntries()}, std::nullopt},
        // A data drive's root gives every signed-in user Modify, and folders made below inherit it.
        TrustCase{"InheritedModifyForAuthenticatedUsers",
                  {kAdministrators, false, {Allow(kSystem, kFullControl), Allow(kAuthenticatedUsers, kModify)}},
                  "NT AUTHORITY\\Authenticated Users (S-1-5-11)"},
        TrustCase{"UsersMayAddFiles",
                  {kAdministrators, false, {Allow(kAdministrators, kFullControl), Allow(kUsers, kReadAndExecute | 0x2)}},
                  "BUILTIN\\Users (S-1-5-32-545)"},
        TrustCase{"UsersMayOnlyRead", {kAdministrators, false, {Allow(kUsers, kReadAndExecute)}}, std::nullopt},
        // The owner may give itself any right.
        TrustCase{"OwnedByAUser", {kAna, false, {Allow(kAdministrators, kFullControl)}}, "EMPRESA\\ana (S-1-5-21-7-8-9-1001)"},
        TrustCase{"NoAccessListAtAll", {kAdministrators, true, {}}, "Everyone (S-1-1-0)"},
        // For what is created inside only: the folder itself stays the administrators'.
        TrustCase{"CreatorOwnerForWhatIsCreatedInside",
                  {kAdministrators, false, {Allow(kCreatorOwner, kFullControl, true), Allow(kUsers, kModify, true)}},
                  std::nullopt},
        TrustCase{"TheDomainsAdministrators", {kDomainAdmins, false, {Allow(kDomainAdmins, kFullControl)}}, std::nullopt},
        TrustCase{"TheAdministratorRunningTheTool",
                  {kThisAdministrator, false, {Allow(kThisAdministrator, kFullControl)}}, std::nullopt},
        TrustCase{"ADenyingEntryIsNotWeighed",
                  {kAdministrators, false, {AccessEntry{kUsers, false, false, kModify}, Allow(kUsers, kModify)}},
                  "BUILTIN\\Users (S-1-5-32-545)"},
        TrustCase{"ANameThatCannotBeLookedUp",
                  {kAdministrators, false, {Allow({"S-1-5-21-7-8-9-1105", ""}, kDelete)}}, "S-1-5-21-7-8-9-1105"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace prumo
