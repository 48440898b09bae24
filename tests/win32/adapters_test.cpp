// The Win32 layer against the real API (under Wine in a scratch folder and the project's
// own prefix).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "scratch.h"
#include "scratch_installation.h"
#include "setup/checks/gui_folders.h"
#include "setup/model/paths.h"
#include "setup/text/texts.h"
#include "win32/account.h"
#include "win32/credential_bundle_win32.h"
#include "win32/desktop_shell.h"
#include "win32/file_system_win32.h"
#include "win32/handles.h"
#include "win32/launcher_win32.h"
#include "win32/message_boxes_win32.h"
#include "win32/openvpn_gui_win32.h"
#include "win32/program.h"
#include "win32/registry_win32.h"
#include "win32/service_win32.h"
#include "win32/system_dlls.h"
#include "win32/test_hooks.h"
#include "win32/text.h"

namespace prumo::win32 {
namespace {

using prumo::testing::CurrentFolderGuard;
using prumo::testing::Installation;
using prumo::testing::Names;
using prumo::testing::ReadWhole;
using prumo::testing::ScratchFolder;
using prumo::testing::WriteWhole;

TEST(FileExists, IsTrueForFilesOnly)
{
    ScratchFolder scratch;
    Win32FileSystem files;
    ASSERT_TRUE(WriteWhole(scratch / L"openvpn-gui.exe", "MZ"));
    ASSERT_TRUE(CreateDirectoryW((scratch / L"folder.exe").c_str(), nullptr));
    EXPECT_TRUE(files.FileExists(Narrow(scratch / L"openvpn-gui.exe")));
    EXPECT_FALSE(files.FileExists(Narrow(scratch / L"folder.exe")));
    EXPECT_FALSE(files.FileExists(Narrow(scratch / L"absent.exe")));
    EXPECT_FALSE(files.FileExists(Narrow(scratch / L"no\\such\\folder\\x.exe")));
    EXPECT_FALSE(files.FileExists(""));
}

TEST(FullFolderPath, RootsComeFromTheCurrentFolderOfTheDrive)
{
    ScratchFolder scratch;
    const CurrentFolderGuard restore;
    ASSERT_TRUE(CreateDirectoryW((scratch / L"bin").c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW((scratch / L"bin").c_str()));
    Win32FileSystem files;
    const std::string drive = Narrow(scratch.path().substr(0, 2));  // "C:"
    EXPECT_EQ(Narrow(scratch.path()), RootOfExecutable(drive + "openvpn-gui.exe", files));
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));
    EXPECT_EQ(Narrow(scratch.path()), RootOfExecutable("bin\\openvpn-gui.exe", files));
    // "C:\openvpn-gui.exe" has the folder "C:", the current folder of the drive: the one the
    // dialog was just browsing, the root.
    ASSERT_TRUE(SetCurrentDirectoryW(Widen(drive + "\\").c_str()));
    EXPECT_EQ("", RootOfExecutable(drive + "\\openvpn-gui.exe", files));
}

// The file operations a set of files goes in with (the set's logic itself is the core's).
struct SetFiles : ::testing::Test {
    ScratchFolder scratch;
    Win32FileSystem files;
    std::wstring target = scratch / L"ca.crt";
    std::wstring staged = scratch / L"ca.crt.1-0.tmp";

    std::unique_ptr<NewFile> Start(Protection protection = Protection::Inherited)
    {
        std::unique_ptr<NewFile> file;
        const SystemError error = files.Create(Narrow(target), Narrow(staged), protection, file);
        EXPECT_FALSE(error) << error.text;
        return file;
    }
};

TEST_F(SetFiles, ANewFileIsWrittenBesideItsTargetAndMovesOverIt)
{
    ASSERT_TRUE(WriteWhole(target, "old"));
    auto file = Start();
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->Write("new\nbytes\n"));
    EXPECT_FALSE(file->Finish());
    EXPECT_EQ("old", ReadWhole(target));
    // Kept aside by a second link, then replaced: the old bytes stay under the side name.
    EXPECT_FALSE(files.Link(Narrow(target), Narrow(scratch / L"ca.crt.1-0.bak")));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, files.Move(Narrow(staged), Narrow(target), false).code);
    EXPECT_FALSE(files.Move(Narrow(staged), Narrow(target), true));
    EXPECT_EQ("new\nbytes\n", ReadWhole(target));
    EXPECT_EQ("old", ReadWhole(scratch / L"ca.crt.1-0.bak"));
    EXPECT_FALSE(files.Remove(Narrow(scratch / L"ca.crt.1-0.bak")));
    EXPECT_EQ(std::vector<std::wstring>{L"ca.crt"}, Names(scratch.path()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, files.Remove(Narrow(scratch / L"ca.crt.1-0.bak")).code);
    // A new file never takes the place of one that is there.
    ASSERT_TRUE(WriteWhole(staged, "someone's"));
    std::unique_ptr<NewFile> again;
    EXPECT_EQ(ERROR_FILE_EXISTS, files.Create(Narrow(target), Narrow(staged), Protection::Inherited, again).code);
    EXPECT_EQ("someone's", ReadWhole(staged));
}

// The journal is appended to and flushed; read back whole.
TEST_F(SetFiles, AppendsAndReadsBack)
{
    const std::string journal = Narrow(scratch / L"Prumo.journal");
    EXPECT_FALSE(files.Exists(journal));
    EXPECT_FALSE(files.Append(journal, "head\n"));
    EXPECT_FALSE(files.Append(journal, "replacing\n"));
    std::string read;
    EXPECT_FALSE(files.Read(journal, read));
    EXPECT_EQ("head\nreplacing\n", read);
    EXPECT_TRUE(files.Exists(journal));
    EXPECT_TRUE(files.Exists(Narrow(scratch.path())));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, files.Read(Narrow(scratch / L"absent"), read).code);
}

// Windows refuses to replace a read-only file; the layer states that rule itself, since
// Wine running as root lets it through.
TEST_F(SetFiles, RefusesANewFileForAReadOnlyTarget)
{
    ASSERT_TRUE(WriteWhole(target, "old"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    std::unique_ptr<NewFile> file;
    EXPECT_EQ(ERROR_ACCESS_DENIED, files.Create(Narrow(target), Narrow(staged), Protection::Inherited, file).code);
    EXPECT_FALSE(file);
    EXPECT_EQ(ERROR_ACCESS_DENIED, files.CheckReplaceable(Narrow(target)).code);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::vector<std::wstring>{L"ca.crt"}, Names(scratch.path()));
}

// A scanner or indexer holding the target for a moment does not fail the move; one that
// keeps holding it does, with the system's reason, and the target keeps its bytes.
struct HeldTarget {
    HANDLE file;
    DWORD releaseAfterMs;  // INFINITE: held until the move has given up
};

DWORD WINAPI ReleaseLater(void* data)
{
    auto* held = static_cast<HeldTarget*>(data);
    Sleep(held->releaseAfterMs);
    CloseHandle(held->file);
    return 0;
}

TEST_F(SetFiles, AMoveWaitsBrieflyForATargetHeldOpen)
{
    for (const DWORD releaseAfterMs : {DWORD{50}, DWORD{INFINITE}}) {
        SCOPED_TRACE(releaseAfterMs);
        ASSERT_TRUE(WriteWhole(target, "old"));
        ASSERT_TRUE(WriteWhole(staged, "new"));
        HeldTarget held{CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr),
                        releaseAfterMs};
        ASSERT_NE(INVALID_HANDLE_VALUE, held.file);
        HANDLE releaser = releaseAfterMs == INFINITE ? nullptr : CreateThread(nullptr, 0, ReleaseLater, &held, 0, nullptr);
        const SystemError error = files.Move(Narrow(staged), Narrow(target), true);
        if (releaser) {
            WaitForSingleObject(releaser, INFINITE);
            CloseHandle(releaser);
            EXPECT_FALSE(error) << error.text;
            EXPECT_EQ("new", ReadWhole(target));
        } else {
            EXPECT_TRUE(error);
            CloseHandle(held.file);
            EXPECT_EQ("old", ReadWhole(target));
            DeleteFileW(staged.c_str());
        }
        EXPECT_EQ(std::vector<std::wstring>{L"ca.crt"}, Names(scratch.path()));
    }
}

TEST_F(SetFiles, ChecksTheFolderAndWhetherATargetCanBeReplaced)
{
    EXPECT_FALSE(files.CheckFolder(Narrow(scratch.path())));
    // Missing, or a file in its place: told as creating a file there would tell it.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, files.CheckFolder(Narrow(scratch / L"config")).code);
    ASSERT_TRUE(WriteWhole(target, "old"));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, files.CheckFolder(Narrow(target)).code);

    EXPECT_FALSE(files.CheckReplaceable(Narrow(target)));
    EXPECT_FALSE(files.CheckReplaceable(Narrow(scratch / L"absent.crt")));
    EXPECT_FALSE(files.CheckReplaceable(Narrow(scratch / L"no\\folder.crt")));
    // A program that reads it while sharing deletion is no obstacle; one that does not share it is.
    HANDLE sharing = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_FALSE(files.CheckReplaceable(Narrow(target)));
    CloseHandle(sharing);
    HANDLE holding = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, files.CheckReplaceable(Narrow(target)).code);
    CloseHandle(holding);
}

TEST_F(SetFiles, FailsInAMissingFolder)
{
    std::unique_ptr<NewFile> file;
    const SystemError error = files.Create(Narrow(scratch / L"config\\ca.crt"), Narrow(scratch / L"config\\ca.crt.1-0.tmp"),
                                           Protection::Inherited, file);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, error.code);
    EXPECT_FALSE(file);
}

// The lock of a folder's saves: one holder at a time, whatever the spelling of the folder's
// path; nothing of it left in the folder once let go. (A holder that dies frees it with its
// handles: the end-to-end tests kill saves that hold it.)
struct LockTry {
    Win32FileSystem* files;
    std::string folder;
    DWORD timeoutMs;
    LockStatus status = LockStatus::Failed;
};

DWORD WINAPI TryLock(void* data)
{
    auto* attempt = static_cast<LockTry*>(data);
    std::unique_ptr<FolderLock> held;
    attempt->status = attempt->files->Lock(attempt->folder, attempt->timeoutMs, held).status;
    return 0;
}

LockStatus LockOnAnotherThread(Win32FileSystem& files, const std::string& folder, DWORD timeoutMs)
{
    LockTry attempt{&files, folder, timeoutMs};
    HANDLE thread = CreateThread(nullptr, 0, TryLock, &attempt, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return attempt.status;
}

TEST_F(SetFiles, OneHolderOfAFoldersLockAtATime)
{
    const std::string folder = Narrow(scratch.path());
    std::wstring otherSpelling = scratch.path() + L"\\.";
    CharLowerBuffW(otherSpelling.data(), static_cast<DWORD>(otherSpelling.size()));
    {
        std::unique_ptr<FolderLock> held;
        ASSERT_EQ(LockStatus::Held, files.Lock(folder, 0, held).status);
        EXPECT_EQ(LockStatus::Busy, LockOnAnotherThread(files, folder, 0));
        EXPECT_EQ(LockStatus::Busy, LockOnAnotherThread(files, Narrow(otherSpelling), 100));
        ScratchFolder elsewhere;
        EXPECT_EQ(LockStatus::Held, LockOnAnotherThread(files, Narrow(elsewhere.path()), 0));
    }
    EXPECT_EQ(LockStatus::Held, LockOnAnotherThread(files, folder, 0));
    EXPECT_TRUE(Names(scratch.path()).empty());
    // A folder that is not there is a failure, not a wait.
    std::unique_ptr<FolderLock> held;
    EXPECT_EQ(LockStatus::Failed, files.Lock(Narrow(scratch / L"absent"), 1000, held).status);
}

// The text form of a SID ("S-1-5-32-545").
std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return L"<not a SID>";
    const UniqueLocal<wchar_t> owned(text);
    return text;
}

// The key's descriptor: protected, SYSTEM and Administrators full control, one reader. Wine
// does not keep a DACL given at creation (it reports one made from the file's Unix
// permissions), so the descriptor the layer builds is checked as built, and the file's own
// for what must hold everywhere: no one else may read it.
TEST_F(SetFiles, PrivateKeysGetAProtectedDescriptor)
{
    // The reader: the account running the tool, another account named by its SID (the
    // desktop's, when an administrator elevated the tool with their own password), or the
    // machine's Users when every account starts OpenVPN GUI at log-on; and OpenVPN's automatic
    // service too when it runs the role.
    const std::wstring running = CurrentUserSid();
    ASSERT_FALSE(running.empty());
    const std::string desktops = "S-1-5-21-1004336348-1177238915-682003330-1001";
    const std::pair<Protection, std::wstring> readers[] = {
        {Protection::PrivateKey, running},
        {Protection::PrivateKeyReadBy(desktops), Widen(desktops)},
        {Protection::PrivateKeyForEveryUser, L"S-1-5-32-545"},
        {Protection::PrivateKeyForService, running},
    };
    for (const auto& [protection, reader] : readers) {
        const bool service = protection == Protection::PrivateKeyForService;
        SCOPED_TRACE(Narrow(reader) + (service ? " and the service" : ""));
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateKeySddl(protection).c_str(),
                                                                         SDDL_REVISION_1, &raw, nullptr));
        const UniqueLocal<void> built(raw);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(raw, &control, &revision));
        EXPECT_TRUE(control & SE_DACL_PROTECTED);
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted));
        ASSERT_TRUE(present && dacl);
        ASSERT_EQ(service ? 4 : 3, dacl->AceCount);
        const WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, &ace));
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
            EXPECT_EQ(0, allowed->Header.AceFlags & INHERITED_ACE);
            const PSID sid = &allowed->SidStart;
            if (i < 2) {
                EXPECT_TRUE(IsWellKnownSid(sid, expected[i])) << i;
                EXPECT_EQ(FILE_ALL_ACCESS, allowed->Mask) << i;
            } else if (i == 3) {
                PSID openvpnService = nullptr;
                ASSERT_TRUE(ConvertStringSidToSidW(ServiceSid(L"OpenVPNService").c_str(), &openvpnService));
                const UniqueLocal<void> owned(openvpnService);
                EXPECT_TRUE(EqualSid(sid, openvpnService));
                EXPECT_EQ(FILE_GENERIC_READ, allowed->Mask);
            } else {
                EXPECT_EQ(reader, SidText(sid));
                EXPECT_EQ(FILE_GENERIC_READ, allowed->Mask);
            }
        }
    }

    target = scratch / L"server.key";
    auto file = Start(Protection::PrivateKey);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->Write("key"));
    EXPECT_FALSE(file->Finish());
    EXPECT_FALSE(files.Move(Narrow(staged), Narrow(target), false));
    PSECURITY_DESCRIPTOR kept = nullptr;
    PACL keptDacl = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                   nullptr, &keptDacl, nullptr, &kept));
    const UniqueLocal<void> keptOwner(kept);
    // Whether the system kept the descriptor as given (Windows) or made one of its own from
    // what it could keep of it (Wine), nobody but SYSTEM, Administrators and the running
    // account may read the key.
    ASSERT_NE(nullptr, keptDacl);
    for (DWORD i = 0; i < keptDacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(keptDacl, i, &ace));
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        EXPECT_FALSE(IsWellKnownSid(sid, WinWorldSid)) << "Everyone may read the key";
        EXPECT_FALSE(IsWellKnownSid(sid, WinBuiltinUsersSid)) << "Users may read the key";
        EXPECT_FALSE(IsWellKnownSid(sid, WinAuthenticatedUserSid)) << "Authenticated Users may read the key";
    }
}

TEST(Registry, WritesTheRunValueAndLeavesOthersAlone)
{
    const std::wstring key = L"Software\\Prumo-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\Run";
    const std::string keyUtf8 = Narrow(key);
    Win32Registry registry;
    // The check creates nothing: the key is made only when the value is set.
    EXPECT_FALSE(registry.CheckWritable(Hive::CurrentUser, keyUtf8));
    HKEY probe = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &probe));
    ASSERT_FALSE(registry.SetString(Hive::CurrentUser, keyUtf8, "Other", "stays"));
    ASSERT_FALSE(registry.SetString(Hive::CurrentUser, keyUtf8, "OpenVPN", "\"C:\\á b\\x.exe\" --c"));
    ASSERT_FALSE(registry.SetString(Hive::CurrentUser, keyUtf8, "OpenVPN", "\"C:\\b\\x.exe\" --c"));
    const std::vector<std::pair<std::string, std::string>> expected{{"OpenVPN", "\"C:\\b\\x.exe\" --c"},
                                                                    {"Other", "stays"}};
    auto read = registry.ReadStrings(Hive::CurrentUser, keyUtf8);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(expected, read);
    EXPECT_TRUE(registry.ReadStrings(Hive::CurrentUser, keyUtf8 + "\\absent").empty());

    wchar_t data[256];
    DWORD size = sizeof(data), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"OpenVPN", RRF_RT_ANY, &type, data, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(std::wstring(L"\"C:\\b\\x.exe\" --c"), data);
    EXPECT_EQ((wcslen(data) + 1) * sizeof(wchar_t), size);
    size = sizeof(data);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Other", RRF_RT_REG_SZ, nullptr, data, &size));
    EXPECT_EQ(std::wstring(L"stays"), data);
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Prumo-test-" + std::to_wstring(GetCurrentProcessId())).c_str());
}

// Another account's hive is addressed under HKEY_USERS by its SID. The running account's own
// hive is there too (it is the one HKEY_CURRENT_USER opens), so a value set through the SID
// reads back through HKEY_CURRENT_USER. A hive that is not loaded (no such account logged on)
// is neither read nor written, and nothing is created in its place.
TEST(Registry, AddressesAnAccountsHiveUnderHkeyUsers)
{
    Win32Registry registry;
    const std::string own = Narrow(CurrentUserSid());
    ASSERT_FALSE(own.empty());
    const std::wstring base = L"Software\\Prumo-test-" + std::to_wstring(GetCurrentProcessId());
    const std::string key = Narrow(base + L"\\Run");
    EXPECT_FALSE(registry.CheckWritable(Hive::OfAccount(own), key));
    ASSERT_FALSE(registry.SetString(Hive::OfAccount(own), key, "OpenVPN", "\"C:\\b\\x.exe\" --c"));
    const std::vector<std::pair<std::string, std::string>> expected{{"OpenVPN", "\"C:\\b\\x.exe\" --c"}};
    EXPECT_EQ(expected, registry.ReadStrings(Hive::CurrentUser, key));
    EXPECT_EQ(expected, registry.ReadStrings(Hive::OfAccount(own), key));
    EXPECT_FALSE(registry.DeleteValue(Hive::OfAccount(own), key, "OpenVPN"));
    EXPECT_TRUE(registry.ReadStrings(Hive::CurrentUser, key).empty());
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());

    const std::string absent = "S-1-5-21-1004336348-1177238915-682003330-4242";
    const Hive notLoaded = Hive::OfAccount(absent);
    for (const RegistryFailure& failure : {registry.CheckWritable(notLoaded, key),
                                           registry.SetString(notLoaded, key, "OpenVPN", "x"),
                                           registry.DeleteValue(notLoaded, key, "OpenVPN")}) {
        EXPECT_EQ(RegistryFailure::Step::CreateKey, failure.step);
        EXPECT_EQ(static_cast<ErrorCode>(ERROR_FILE_NOT_FOUND), failure.error.code);
    }
    EXPECT_TRUE(registry.ReadStrings(notLoaded, key).empty());
    HKEY probe = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_USERS, Widen(absent).c_str(), 0, KEY_READ, &probe));

    // A name that is no single key under HKEY_USERS is refused, not taken for another key.
    for (const std::string& notASid : {std::string(), own + "\\Software"}) {
        SCOPED_TRACE(notASid);
        const RegistryFailure failure = registry.CheckWritable(Hive::OfAccount(notASid), key);
        EXPECT_EQ(RegistryFailure::Step::CreateKey, failure.step);
        EXPECT_EQ(static_cast<ErrorCode>(ERROR_INVALID_PARAMETER), failure.error.code);
    }
}

// The registry's own error code is kept, so the text shown is the system's real reason.
TEST(Registry, ReportsAKeyThatCannotBeCreatedWithTheSystemsReason)
{
    Win32Registry registry;
    // A key path cannot start with a backslash.
    for (const RegistryFailure& failure : {registry.SetString(Hive::CurrentUser, "\\Bad\\Key", "OpenVPN", "x"),
                                           registry.CheckWritable(Hive::CurrentUser, "\\Bad\\Key")}) {
        EXPECT_EQ(RegistryFailure::Step::CreateKey, failure.step);
        EXPECT_NE(0u, failure.error.code);
        EXPECT_EQ(ErrorText(failure.error.code), failure.error.text);
    }
}

TEST(ErrorText, IsTheSystemsTextWithoutTheLineBreak)
{
    const std::string text = ErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_NE('\n', text.back());
    EXPECT_NE('\r', text.back());
}

TEST(ApplicationTitle, IsTheProgramsNameUpToItsFirstDotWithTheRestLowerCased)
{
    EXPECT_EQ(L"Prumo", ApplicationTitle(L"C:\\Tools\\Prumo.exe"));
    EXPECT_EQ(L"Prumo", ApplicationTitle(L"C:\\Tools\\PRUMO.EXE"));
    EXPECT_EQ(L"Setup", ApplicationTitle(L"D:\\a.b\\SETUP.Tool.exe"));
    EXPECT_EQ(L"\u00c1gua", ApplicationTitle(L"\\\\server\\share\\\u00c1GUA.exe"));
}

TEST(Bundle, ReadsItemsAsExactBytesFromTheConfiguredFolder)
{
    ScratchFolder scratch;
    ASSERT_TRUE(WriteWhole(scratch / L"7.pem", std::string("-----BEGIN-----\nab\r\n\0z", 23)));
    ASSERT_TRUE(WriteWhole(scratch / L"8.pem", ""));
    FolderBundle bundle(scratch.path());
    using Status = BundleItem::Status;
    const BundleItem exact = bundle.Read(7, 23);
    EXPECT_EQ(Status::Found, exact.status);
    EXPECT_EQ(std::string("-----BEGIN-----\nab\r\n\0z", 23), exact.bytes);
    EXPECT_EQ(Status::TooLarge, bundle.Read(7, 22).status);
    const BundleItem empty = bundle.Read(8, 10);
    EXPECT_EQ(Status::Found, empty.status);
    EXPECT_EQ("", empty.bytes);
    EXPECT_EQ(Status::Missing, bundle.Read(9, 10).status);
    EXPECT_EQ(Status::Missing, FolderBundle(scratch / L"absent").Read(1, 10).status);
}

TEST(Bundle, IsBesideTheProgramUnlessTheSettingNamesAnother)
{
    SetEnvironmentVariableW(kBundleVariable, L"D:\\site\\bundle");
    EXPECT_EQ(L"D:\\site\\bundle", BundleFolder());
    // A relative setting is taken from the folder current at start, before any browsing.
    {
        ScratchFolder scratch;
        const CurrentFolderGuard restore;
        ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));
        SetEnvironmentVariableW(kBundleVariable, L"site");
        EXPECT_EQ(scratch / L"site", BundleFolder());
    }
    SetEnvironmentVariableW(kBundleVariable, L"");
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring expected(module);
    expected = expected.substr(0, expected.find_last_of(L'\\')) + L"\\credenciais";
    EXPECT_EQ(expected, BundleFolder());
    SetEnvironmentVariableW(kBundleVariable, nullptr);
    EXPECT_EQ(expected, BundleFolder());
}

// Started in its own folder, not in Prumo's current one (often a share, or the folder the file
// dialog last showed), whichever way it is started: through the desktop's shell, or run to its
// end.
TEST(Launcher, StartsTheProgramWithItsParametersInItsOwnFolder)
{
    Installation installation;
    ScratchFolder folder;
    const CurrentFolderGuard restore;
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
    Win32Launcher launcher;
    EXPECT_FALSE(launcher.Launch(Narrow(installation.exe), " --connect server.ovpn"));
    const std::string record = installation.FirstLaunch();
    EXPECT_NE(std::string::npos, record.find(" --connect server.ovpn\t")) << record;
    EXPECT_TRUE(record.ends_with("\t" + Narrow(installation.root / L"bin") + "\n")) << record;
    EXPECT_EQ(std::nullopt, launcher.StartedDirectlyBecause());

    DeleteFileW(installation.launches.c_str());
    const RunResult run = launcher.Run(Narrow(installation.exe), " --command rescan", 15000);
    EXPECT_EQ(RunResult::Status::Exited, run.status);
    const std::string ran = installation.FirstLaunch();
    EXPECT_TRUE(ran.ends_with("\t" + Narrow(installation.root / L"bin") + "\n")) << ran;
}

// The OpenVPN GUI double built beside these tests (it keeps the real program's session
// names, its exit codes and its version resource, 11.64).
std::wstring GuiDouble()
{
    const char* path = std::getenv("PRUMO_GUI_DOUBLE");
    EXPECT_TRUE(path) << "PRUMO_GUI_DOUBLE names the OpenVPN GUI double";
    return path ? prumo::testing::FromHostPath(path) : std::wstring();
}

TEST(Launcher, RunsAProgramToItsEndAndReadsItsExitCode)
{
    Win32Launcher launcher;
    // With no instance in the session, a command is refused with exit code 1.
    const RunResult refused = launcher.Run(Narrow(GuiDouble()), " --command rescan", 30000);
    EXPECT_EQ(RunResult::Status::Exited, refused.status);
    EXPECT_EQ(1u, refused.exitCode);

    ScratchFolder scratch;
    const RunResult missing = launcher.Run(Narrow(scratch / L"openvpn-gui.exe"), " --command rescan", 1000);
    EXPECT_EQ(RunResult::Status::NotStarted, missing.status);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing.error.code);
}

TEST(GuiSession, SeesTheSessionsInstanceAndWhenItIsReady)
{
    Win32GuiSession gui;
    EXPECT_FALSE(gui.InstanceRunning());
    EXPECT_FALSE(gui.InstanceReady());
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, kGuiSemaphore);
    ASSERT_TRUE(semaphore);
    EXPECT_TRUE(gui.InstanceRunning());
    EXPECT_FALSE(gui.InstanceReady());

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kGuiWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(kGuiWindowClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(gui.InstanceReady());
    DestroyWindow(window);
    CloseHandle(semaphore);
    EXPECT_FALSE(gui.InstanceRunning());
}

// Under Wine the person at the desktop and the process are one account: the desktop's shell
// (Explorer) runs as the account Prumo runs as, and so does the session's user, asked where
// no shell is to be asked. Where the two differ (an administrator's password typed into the
// elevation prompt), the save's choice of hive is tested through the core with a fake.
TEST(GuiSession, FindsTheDesktopsAccountTheSameAsTheProcesss)
{
    const std::wstring own = CurrentUserSid();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own, SessionUserSid()) << "as the session names its user";
    // The suite runs with the shell switched off, for the launches; the account is read from
    // the shell here.
    const DWORD size = GetEnvironmentVariableW(hooks::kNoDesktopShellVariable, nullptr, 0);
    const bool switchedOff = size != 0;
    std::wstring switched(size, L'\0');
    GetEnvironmentVariableW(hooks::kNoDesktopShellVariable, switched.data(), size);
    EXPECT_EQ(switchedOff ? L"" : own, DesktopShellAccountSid());
    SetEnvironmentVariableW(hooks::kNoDesktopShellVariable, nullptr);
    ASSERT_NE(nullptr, FindWindowW(L"Shell_TrayWnd", nullptr)) << "the desktop's shell runs";
    const std::wstring shellAccount = DesktopShellAccountSid();
    const std::wstring desktopAccount = DesktopAccountSid();
    const std::optional<Account> other = Win32GuiSession().OtherDesktopAccount();
    if (switchedOff)
        SetEnvironmentVariableW(hooks::kNoDesktopShellVariable, switched.c_str());

    EXPECT_EQ(own, shellAccount) << "as the desktop's shell runs";
    EXPECT_EQ(own, desktopAccount);
    EXPECT_EQ(std::nullopt, other);
    EXPECT_FALSE(AccountName(own).empty());
}

// The running account taken for another desktop account: the only account under Wine.
class OwnAccountAsAnother : public Win32GuiSession {
public:
    std::optional<Account> OtherDesktopAccount() override { return Account{Narrow(CurrentUserSid()), ""}; }
};

// OpenVPN GUI running as another account lists that account's folder, read from its hive
// under HKEY_USERS, its profile folder as the system records it and the environment its log-on
// left there. For the running account that is the folder its own settings and environment give.
TEST(GuiFolders, AnotherAccountsFolderIsTheOneItsOwnEnvironmentGives)
{
    const std::wstring settings = Widen(kGuiSettingsKey);
    const std::wstring value = Widen(kConfigDirValue);
    wchar_t kept[MAX_PATH] = {};
    DWORD size = sizeof(kept);
    const bool hadValue =
        RegGetValueW(HKEY_CURRENT_USER, settings.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, kept, &size) ==
        ERROR_SUCCESS;
    Win32Registry registry;
    Win32FileSystem files;
    Win32GuiSession own;
    OwnAccountAsAnother other;
    for (const char* configDir : {"%APPDATA%\\Prumo-test\\config", "%LocalAppData%\\..\\vpn", ""}) {
        SCOPED_TRACE(configDir);
        if (*configDir)
            ASSERT_FALSE(registry.SetString(Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue, configDir));
        else
            ASSERT_FALSE(registry.DeleteValue(Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue));
        const GuiFolders asOwn = FindGuiFolders(registry, own, files);
        const GuiFolders asAnother = FindGuiFolders(registry, other, files);
        EXPECT_FALSE(asAnother.accountUnknown) << asAnother.account;
        EXPECT_EQ(asOwn.account, asAnother.account);
        EXPECT_EQ(std::string::npos, asAnother.account.find('%')) << asAnother.account;
    }
    if (hadValue)
        registry.SetString(Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue, Narrow(kept));
    else
        registry.DeleteValue(Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue);
}

TEST(GuiSession, ReadsTheProgramsFileVersion)
{
    Win32GuiSession gui;
    EXPECT_EQ((FileVersion{11, 64}), gui.VersionOf(Narrow(GuiDouble())));
    Installation installation;  // the stand-in carries no version resource
    EXPECT_FALSE(gui.VersionOf(Narrow(installation.exe)).has_value());
    EXPECT_FALSE(gui.VersionOf(Narrow(installation.root / L"absent.exe")).has_value());
}

TEST(Launcher, ReportsAProgramThatIsNotThere)
{
    ScratchFolder scratch;
    Win32Launcher launcher;
    const SystemError error = launcher.Launch(Narrow(scratch / L"openvpn-gui.exe"), " --connect server.ovpn");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.code);
    EXPECT_FALSE(error.text.empty());
}

// A lookup is kept, failures included: each later call gives the same function, or the
// same reason for its absence, which the callers report.
TEST(SystemFunction, KeepsWhatALookupFoundAndWhyItFailed)
{
    using Function = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    struct Case {
        const wchar_t* dll;
        const char* name;
        DWORD error;  // ERROR_SUCCESS: found
    };
    for (const Case& c : {Case{L"version.dll", "GetFileVersionInfoSizeW", ERROR_SUCCESS},
                          Case{L"version.dll", "NoSuchFunction", ERROR_PROC_NOT_FOUND},
                          Case{L"prumo-no-such.dll", "GetFileVersionInfoSizeW", ERROR_MOD_NOT_FOUND}}) {
        SCOPED_TRACE(Narrow(c.dll) + " " + c.name);
        const Function first = SystemFunction<Function>(c.dll, c.name);
        const DWORD firstError = GetLastError();
        SetLastError(ERROR_INVALID_DATA);
        const Function again = SystemFunction<Function>(c.dll, c.name);
        EXPECT_EQ(first, again);
        if (c.error == ERROR_SUCCESS) {
            ASSERT_NE(nullptr, again);
            DWORD ignored = 0;
            EXPECT_NE(0u, again(GuiDouble().c_str(), &ignored)) << "not the system's function";
        } else {
            EXPECT_EQ(nullptr, again);
            EXPECT_EQ(c.error, firstError);
            EXPECT_EQ(c.error, GetLastError());
        }
    }
}

// The published SID of NT SERVICE\TrustedInstaller, from its name alone.
TEST(ServiceSid, IsTheOneWindowsGivesTheServicesAccount)
{
    EXPECT_EQ(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", ServiceSid(L"TrustedInstaller"));
    EXPECT_EQ(ServiceSid(L"TRUSTEDINSTALLER"), ServiceSid(L"trustedinstaller"));
}

}  // namespace
}  // namespace prumo::win32
