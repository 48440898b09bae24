/*
 * Checks how Prumo works out the folders OpenVPN GUI searches for profiles, and what the
 * unattended save does when its profile lands outside them. FindGuiFolders reads the installer
 * key, the machine's and the account's config_dir, and, when another account holds the desktop,
 * that account's hive and profile path. It expands variables and canonicalises full paths, and
 * marks a folder it cannot resolve as not known. GuiLists then decides whether a folder is one the
 * GUI reads. RunUnattended always writes the profile and Run value, then either hands off to the
 * GUI or shows a warning and ends incomplete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/fake_machine.h"
#include "setup/checks/gui_folders.h"
#include "setup/commands/save.h"
#include "setup/commands/unattended.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Machine() records kRoot as the installation folder, so the machine's folder defaults to
// kRoot\config.
const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
// The key path with nothing after the final backslash holds the installation folder; named values
// such as config_dir are appended to it.
const std::string kInstaller = "HKLM\\SOFTWARE\\OpenVPN\\";
// The settings of the account Prumo itself runs as, which is the administrator's when Prumo is
// elevated for another desktop account.
const std::string kGuiSettings = "HKCU\\Software\\OpenVPN-GUI\\";
// ana is at the desktop; an administrator typed his own password to elevate Prumo.
const std::string kAna = "S-1-5-21-1004336348-1177238915-682003330-1001";
// When ana holds the desktop, her config_dir, Environment and Volatile Environment values are read
// under this hive.
const std::string kAnasHive = "HKU\\" + kAna + "\\";
// The profile folder the system records for ana, the base of her default folder
// %USERPROFILE%\OpenVPN\config.
const std::string kAnasProfilePath =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + kAna + "\\ProfileImagePath";

// The registry values OpenVPN GUI reads, and the folders it ends up listing.
struct FoldersCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string machine;
    std::string account;
    // notFull expects the folder as written when it is relative; empty means both folders are
    // known.
    std::string notFull = {};  // a config_dir that is not a full path, as written
};

class FindGuiFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(FindGuiFoldersTest, ReadsWhatOpenVpnGuiReads)
{
    const FoldersCase& c = GetParam();
    testing::FakeMachine machine;
    // Drive D has a current folder, yet "D:perfis" is expected back as written and not known, so
    // drive-relative paths are never resolved against it.
    machine.currentFolders['D'] = "D:\\Dados";
    for (const auto& [path, data] : c.values)
        machine.registry[path] = data;
    // Both %ProgramFiles% and %USERPROFILE% expand from this environment. The account default
    // C:\Users\ana\OpenVPN\config comes from this USERPROFILE.
    machine.environment = {{"USERPROFILE", "C:\\Users\\ana"}, {"ProgramFiles", "C:\\Program Files"}};
    // The same fake serves as each of the three ports FindGuiFolders reads from.
    const GuiFolders folders = FindGuiFolders(machine, machine, machine);
    EXPECT_EQ(c.machine, folders.machine);
    EXPECT_EQ(c.account, folders.account);
    EXPECT_EQ(c.notFull, folders.notFull);
    // A folder that is not known lists nothing, not even itself.
    EXPECT_EQ(c.notFull.empty(), GuiLists(folders, folders.machine) && GuiLists(folders, folders.account));
}

// An installer folder ending in a backslash still gives D:\VPN\config with a single separator. The
// machine's config_dir beats the installer folder, and its value name matches in any case.
// "E:\perfis\..\vpn\." collapses to E:\vpn. A drive-relative, relative or unexpandable value is
// kept as written and copied into notFull.
INSTANTIATE_TEST_SUITE_P(
    Settings, FindGuiFoldersTest,
    ::testing::Values(
        FoldersCase{"NothingRecorded", {}, kRoot + "\\config", "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"TheInstallersFolder", {{kInstaller, "D:\\VPN\\"}}, "D:\\VPN\\config", "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"TheMachinesConfigDirWins",
                    {{kInstaller, "D:\\VPN"}, {kInstaller + "config_dir", "E:\\perfis"}},
                    "E:\\perfis",
                    "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"TheValueNameInAnotherCase", {{kInstaller + "CONFIG_DIR", "E:\\perfis"}}, "E:\\perfis",
                    "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"AFullConfigDirIsMadeCanonical", {{kInstaller + "config_dir", "E:\\perfis\\..\\vpn\\."}}, "E:\\vpn",
                    "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"TheMachinesConfigDirIsExpanded", {{kInstaller + "config_dir", "%ProgramFiles%\\perfis"}},
                    "C:\\Program Files\\perfis", "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"ADriveRelativeConfigDirIsNotKnown", {{kInstaller + "config_dir", "D:perfis"}}, "D:perfis",
                    "C:\\Users\\ana\\OpenVPN\\config", "D:perfis"},
        FoldersCase{"ARelativeAccountConfigDirIsNotKnown", {{kGuiSettings + "config_dir", "..\\perfis"}},
                    kRoot + "\\config", "..\\perfis", "..\\perfis"},
        FoldersCase{"TheAccountsConfigDirIsExpanded",
                    {{kGuiSettings + "config_dir", "%USERPROFILE%\\vpn"}},
                    kRoot + "\\config",
                    "C:\\Users\\ana\\vpn"},
        FoldersCase{"AnUnknownVariableStays", {{kGuiSettings + "config_dir", "%NADA%\\vpn"}}, kRoot + "\\config",
                    "%NADA%\\vpn", "%NADA%\\vpn"}),
    [](const auto& row) { return std::string(row.param.name); });

// OpenVPN GUI runs as ana: her settings and her environment, never the administrator's.
struct AccountCase {
    // The last two fields expect the account folder and whether it could not be resolved in ana's
    // own environment.
    const char* name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string account;  // the folder found, or as written when it is not known
    bool unknown;
};

class OtherAccountFoldersTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(OtherAccountFoldersTest, AreTheDesktopAccountsOwn)
{
    const AccountCase& c = GetParam();
    testing::FakeMachine machine;
    // Naming another desktop account makes FindGuiFolders read her hive instead of HKCU and report
    // her name in otherAccount.
    machine.otherDesktopAccount = Account{kAna, "EMPRESA\\ana"};
    // Prumo's own environment is the administrator's.
    machine.environment = {{"USERPROFILE", "C:\\Users\\admin"},
                           {"APPDATA", "C:\\Users\\admin\\AppData\\Roaming"},
                           {"SystemDrive", "C:"}};
    // %SystemDrive% here is defined only in Prumo's environment. The default case still expects
    // C:\Users\ana, so the recorded profile path expands as ana's own variables do not.
    machine.registry[kAnasProfilePath] = "%SystemDrive%\\Users\\ana";
    // The administrator's own settings would list another folder.
    machine.registry[kGuiSettings + "config_dir"] = "C:\\Users\\admin\\vpn";
    for (const auto& [path, data] : c.values)
        machine.registry[path] = data;
    // Whatever ana's values, the machine folder stays kRoot\config and the administrator's HKCU
    // config_dir is ignored.
    const GuiFolders folders = FindGuiFolders(machine, machine, machine);
    EXPECT_EQ(kRoot + "\\config", folders.machine);
    EXPECT_EQ(c.account, folders.account);
    EXPECT_EQ(c.unknown, folders.accountUnknown);
    EXPECT_EQ("EMPRESA\\ana", folders.otherAccount);
}

// ana's variables come from her Volatile Environment, then her Environment, and Volatile wins when
// both define one (H: over G:). A variable only the administrator has is not borrowed. A variable
// whose value holds another variable is not expanded twice. Either leaves the folder as written
// and unknown. An empty profile path is unknown unless Volatile Environment gives USERPROFILE.
INSTANTIATE_TEST_SUITE_P(
    DesktopOfAnotherAccount, OtherAccountFoldersTest,
    ::testing::Values(
        AccountCase{"HerProfileFolderByDefault", {}, "C:\\Users\\ana\\OpenVPN\\config", false},
        AccountCase{"HerConfigDir", {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "D:\\vpn"}}, "D:\\vpn", false},
        AccountCase{"HerLogOnsVariable",
                    {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "%AppData%\\vpn"},
                     {kAnasHive + "Volatile Environment\\APPDATA", "C:\\Users\\ana\\AppData\\Roaming"}},
                    "C:\\Users\\ana\\AppData\\Roaming\\vpn",
                    false},
        AccountCase{"HerOwnVariable",
                    {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "%VPN%\\config"},
                     {kAnasHive + "Environment\\VPN", "E:\\ana"}},
                    "E:\\ana\\config",
                    false},
        AccountCase{"TheLogOnsValueWinsOverHerOwn",
                    {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "%HOMEDRIVE%\\vpn"},
                     {kAnasHive + "Volatile Environment\\HOMEDRIVE", "H:"},
                     {kAnasHive + "Environment\\HOMEDRIVE", "G:"}},
                    "H:\\vpn",
                    false},
        AccountCase{"AVariableOnlyTheAdministratorHas",
                    {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "%APPDATA%\\vpn"}},
                    "%APPDATA%\\vpn",
                    true},
        AccountCase{"AVariableThatNamesAnother",
                    {{kAnasHive + "Software\\OpenVPN-GUI\\config_dir", "%VPN%"},
                     {kAnasHive + "Environment\\VPN", "%USERPROFILE%\\vpn"}},
                    "%VPN%",
                    true},
        AccountCase{"NoProfileFolderRecorded",
                    {{kAnasProfilePath, ""}},
                    "%USERPROFILE%\\OpenVPN\\config",
                    true},
        AccountCase{"HerLogOnsProfileFolderWhenNoneIsRecorded",
                    {{kAnasProfilePath, ""}, {kAnasHive + "Volatile Environment\\USERPROFILE", "D:\\ana"}},
                    "D:\\ana\\OpenVPN\\config",
                    false}),
    [](const auto& row) { return std::string(row.param.name); });

struct ListedCase {
    const char* folder;
    bool listed;
};

TEST(GuiLists, TheGuisFoldersAndTheFoldersDirectlyInside)
{
    const GuiFolders gui{"C:\\VPN\\config\\", "C:\\Users\\ana\\OpenVPN\\config", "", false, "", false};
    // Matching ignores case and any number of trailing backslashes, and includes folders one level
    // below. A second level, a sibling sharing the prefix (config2), the parent and another drive
    // are all refused.
    for (const ListedCase& c : std::vector<ListedCase>{
             {"C:\\VPN\\config", true},
             {"c:\\vpn\\CONFIG", true},
             {"C:\\VPN\\config\\\\", true},
             {"C:\\VPN\\config\\site", true},
             {"C:\\Users\\ana\\OpenVPN\\config", true},
             {"C:\\VPN\\config\\site\\deep", false},
             {"C:\\VPN\\config2", false},
             {"C:\\VPN", false},
             {"D:\\VPN\\config", false},
         }) {
        EXPECT_EQ(c.listed, GuiLists(gui, c.folder)) << c.folder;
    }
    GuiFolders unknown = gui;
    unknown.accountUnknown = true;  // the folder as written is not where it points
    // Once the account folder is marked unknown it no longer matches, even spelled exactly; the
    // machine folder is unaffected.
    EXPECT_FALSE(GuiLists(unknown, "C:\\Users\\ana\\OpenVPN\\config"));
    EXPECT_TRUE(GuiLists(unknown, "C:\\VPN\\config"));
}

// A machine where the installer records OpenVPN at its default place and a full bundle.
testing::FakeMachine Machine()
{
    testing::FakeMachine machine;
    // The GUI executable exists at kExe, the path the Run value is expected to quote.
    machine.files[kExe] = "MZ";
    // The installation's config folder exists, and the save writes cliente3.ovpn there.
    machine.folders.insert(kRoot + "\\config");
    machine.registry[kInstaller] = kRoot;
    // Items 1 through 24 each get distinct text, making up the full bundle the comment above
    // mentions.
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    return machine;
}

// The exact warning expected: the profile and autostart were written to kRoot\config, but the GUI
// searches E:\perfis and the account folder. It offers two remedies: point config_dir at
// kRoot\config or copy the files, then restart the GUI.
const std::string kElsewhereText =
    "O perfil cliente3.ovpn e a inicialização automática foram gravados em C:\\Program Files\\OpenVPN\\config, mas "
    "o OpenVPN GUI procura perfis em E:\\perfis e em C:\\Users\\ana\\OpenVPN\\config: ele não vai encontrar o perfil, "
    "nem agora nem no próximo logon.\n\nPara conectar, faça o valor config_dir da chave "
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\OpenVPN indicar C:\\Program Files\\OpenVPN\\config (ou copie os arquivos gravados "
    "para E:\\perfis); depois saia do OpenVPN GUI e abra-o de novo.";

// OpenVPN GUI looking elsewhere would answer a reconnect of a profile it does not know with
// success: the save says where it looks instead, with the files and the Run value in place.
TEST(UnlistedProfile, IsToldNotClaimedWithTheFilesAndTheRunValueKept)
{
    // Whether the GUI is running makes no difference to the outcome.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "OpenVPN GUI running" : "no OpenVPN GUI running");
        testing::FakeMachine machine = Machine();
        // The machine's config_dir now points away from kRoot\config, so the profile written there
        // is not listed.
        machine.registry[kInstaller + "config_dir"] = "E:\\perfis";
        machine.guiRunning = running;
        UnattendedOptions options;
        options.role = 3;
        options.servidor = "vpn.example.org";
        Platform platform = machine.platform();
        // Ending incomplete, not done, is the signal that the profile is not yet usable.
        EXPECT_EQ(kExitIncomplete, RunUnattended(options, platform, {}));

        EXPECT_TRUE(machine.files.count(kRoot + "\\config\\cliente3.ovpn"));
        // The Run value quotes the executable and asks it to connect the written profile by file
        // name.
        EXPECT_EQ("\"" + kExe + "\" --connect cliente3.ovpn",
                  machine.registry["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
        ASSERT_EQ(1u, machine.shown.size());
        EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
        EXPECT_EQ(kElsewhereText, machine.shown[0].text);
        // A journal entry starting with "launch" or "run" would mean a hand-off to the GUI; none
        // may appear.
        for (const std::string& entry : machine.journal)
            EXPECT_FALSE(entry.starts_with("launch") || entry.starts_with("run")) << entry;
    }
}

// The machine's folder is elsewhere, so only the account's folder can list the profile: the
// hand-off goes on when the folder of the account OpenVPN GUI runs as lists it.
struct HandOffCase {
    const char* name;
    bool otherDesktop;        // ana at the desktop, Prumo elevated as the administrator
    std::string adminFolder;  // HKCU config_dir (the account Prumo runs as)
    std::string anasFolder;   // ana's config_dir
    std::string anasProfile;  // ana's profile folder, as the system records it
    // The exit code RunUnattended must return.
    int exit;
    std::string warningStart;  // the start of the warning shown; empty: none
};

class AccountFolderHandOffTest : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(AccountFolderHandOffTest, FollowsTheFolderOfTheAccountOpenVpnGuiRunsAs)
{
    const HandOffCase& c = GetParam();
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "OpenVPN GUI running" : "no OpenVPN GUI running");
        testing::FakeMachine machine = Machine();
        machine.guiRunning = running;
        machine.registry[kInstaller + "config_dir"] = "E:\\perfis";
        // Prumo's environment defines only the administrator's USERPROFILE, so ana's variables
        // cannot be filled from it.
        machine.environment = {{"USERPROFILE", "C:\\Users\\admin"}};
        if (c.otherDesktop)
            machine.otherDesktopAccount = Account{kAna, "EMPRESA\\ana"};
        // An empty field leaves that registry value unwritten, so defaults apply.
        if (!c.adminFolder.empty())
            machine.registry[kGuiSettings + "config_dir"] = c.adminFolder;
        if (!c.anasFolder.empty())
            machine.registry[kAnasHive + "Software\\OpenVPN-GUI\\config_dir"] = c.anasFolder;
        if (!c.anasProfile.empty())
            machine.registry[kAnasProfilePath] = c.anasProfile;
        UnattendedOptions options;
        options.role = 3;
        options.servidor = "vpn.example.org";
        Platform platform = machine.platform();
        EXPECT_EQ(c.exit, RunUnattended(options, platform, {}));

        EXPECT_TRUE(machine.files.count(kRoot + "\\config\\cliente3.ovpn"));
        bool handedOver = false;
        for (const std::string& entry : machine.journal)
            handedOver = handedOver || entry.starts_with("launch") || entry.starts_with("run");
        // A hand-off happens exactly when no warning is expected, and each path shows one message:
        // a confirmation or a warning.
        EXPECT_EQ(c.warningStart.empty(), handedOver);
        if (c.warningStart.empty()) {
            ASSERT_EQ(1u, machine.shown.size());
            EXPECT_EQ(MessageKind::Confirmation, machine.shown[0].kind);
        } else {
            ASSERT_EQ(1u, machine.shown.size());
            EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
            EXPECT_TRUE(machine.shown[0].text.starts_with(c.warningStart)) << machine.shown[0].text;
        }
    }
}

// The shared start of each warning; the rest names the account's folder, as written when it is
// unknown.
const std::string kWritten = "O perfil cliente3.ovpn e a inicialização automática foram gravados em " + kRoot +
                             "\\config, mas o OpenVPN GUI procura perfis em E:\\perfis e ";

// ana's config_dir pointing at kRoot\config lets the hand-off go ahead. Only the administrator's
// HKCU listing it does not. A profile path of C:\Program Files makes her default equal
// kRoot\config. An %APPDATA% she lacks leaves her folder unknown, and the warning quotes it.
// Without another desktop account, HKCU alone decides.
INSTANTIATE_TEST_SUITE_P(
    Accounts, AccountFolderHandOffTest,
    ::testing::Values(
        HandOffCase{"HerConfigDirListsIt", true, "", kRoot + "\\config", "", kExitDone, ""},
        HandOffCase{"OnlyTheAdministratorsWouldListIt", true, kRoot + "\\config", "D:\\ana", "", kExitIncomplete,
                    kWritten + "em D:\\ana: ele não vai encontrar o perfil"},
        // Her default folder, %USERPROFILE%\\OpenVPN\\config, is the installation's here.
        HandOffCase{"HerProfileFoldersDefaultListsIt", true, "", "", "C:\\Program Files", kExitDone, ""},
        HandOffCase{"HerFolderCannotBeRead", true, kRoot + "\\config", "%APPDATA%\\vpn", "", kExitIncomplete,
                    kWritten + "na pasta da conta EMPRESA\\ana (%APPDATA%\\vpn), com variáveis do ambiente dessa conta "
                               "que o Prumo não conseguiu ler: não se sabe"},
        HandOffCase{"SameAccountListsIt", false, kRoot + "\\config", "", "", kExitDone, ""},
        HandOffCase{"SameAccountDoesNot", false, "D:\\admin", kRoot + "\\config", "", kExitIncomplete,
                    kWritten + "em D:\\admin: ele não vai encontrar o perfil"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UnlistedProfile, OneFolderIsNamedOnceWhenBothAreTheSame)
{
    // The two folders differ only in case and a trailing backslash, so the text names E:\perfis
    // once. Neither lists C:\VPN\config, so a text is produced.
    const std::optional<std::string> text =
        UnlistedProfileText({"E:\\perfis", "e:\\perfis\\", "", false, "", false}, "C:\\VPN\\config", "server.ovpn");
    ASSERT_TRUE(text);
    EXPECT_NE(std::string::npos, text->find("procura perfis em E:\\perfis: ele")) << *text;
}

// In a session without a desktop nothing is handed to OpenVPN GUI now: the run ends as before.
TEST(UnlistedProfile, ASessionWithoutADesktopEndsAsBefore)
{
    testing::FakeMachine machine = Machine();
    machine.registry[kInstaller + "config_dir"] = "E:\\perfis";
    UnattendedOptions options;
    options.role = 3;
    options.servidor = "vpn.example.org";
    Platform platform = machine.platform();
    // The same unlisted setup that ended incomplete above ends done here, and nothing is handed
    // over.
    EXPECT_EQ(kExitDone, RunUnattended(options, platform, {false, true}));
}

}  // namespace
}  // namespace prumo
