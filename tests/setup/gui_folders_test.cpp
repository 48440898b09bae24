/*
 * Checks how the setup finds the folders OpenVPN GUI lists profiles from, and what a save does
 * when its profile lands outside them. FindGuiFolders reads registry values set in a
 * testing::FakeMachine, GuiLists is given folders directly, and RunUnattended runs end to end on a
 * fake machine holding the executable, the installer's key and 24 items. The fake records files,
 * registry, shown messages and an action journal, which the tests inspect after the call returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "setup/gui_folders.h"
#include "setup/save.h"
#include "setup/texts.h"
#include "setup/unattended.h"

namespace prumo {
namespace {

const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
// On its own this path holds the installation folder; appending a value name such as config_dir or
// CONFIG_DIR gives that value's path, hence the trailing backslash.
const std::string kInstaller = "HKLM\\SOFTWARE\\OpenVPN\\";
const std::string kGuiSettings = "HKCU\\Software\\OpenVPN-GUI\\";

// The registry values OpenVPN GUI reads, and the folders it ends up listing.
struct FoldersCase {
    // Used as the gtest row name, so it must be a valid, unique identifier.
    const char* name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string machine;
    std::string account;
};

class FindGuiFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(FindGuiFoldersTest, ReadsWhatOpenVpnGuiReads)
{
    const FoldersCase& c = GetParam();
    testing::FakeMachine machine;
    // Drive D's current folder, which the relative "D:perfis" case resolves against to give
    // D:\Dados\perfis.
    machine.currentFolders['D'] = "D:\\Dados";
    for (const auto& [path, data] : c.values)
        machine.registry[path] = data;
    const GuiFolders folders = FindGuiFolders(machine, machine, machine);
    EXPECT_EQ(c.machine, folders.machine);
    EXPECT_EQ(c.account, folders.account);
}

// The rows set the precedence. With nothing recorded, the machine folder is the default root's
// config folder. The installer's folder gains \config, with its trailing backslash dropped. A
// machine config_dir, matched in any case, replaces it outright. The account's config_dir has its
// variables expanded, and an unknown one such as %NADA% is kept as written.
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
        FoldersCase{"ARelativeConfigDirIsMadeAbsolute", {{kInstaller + "config_dir", "D:perfis"}}, "D:\\Dados\\perfis",
                    "C:\\Users\\ana\\OpenVPN\\config"},
        FoldersCase{"TheAccountsConfigDirIsExpanded",
                    {{kGuiSettings + "config_dir", "%USERPROFILE%\\vpn"}},
                    kRoot + "\\config",
                    "C:\\Users\\ana\\vpn"},
        FoldersCase{"AnUnknownVariableStays", {{kGuiSettings + "config_dir", "%NADA%\\vpn"}}, kRoot + "\\config",
                    "%NADA%\\vpn"}),
    [](const auto& row) { return std::string(row.param.name); });

struct ListedCase {
    const char* folder;
    bool listed;
};

TEST(GuiLists, TheGuisFoldersAndTheFoldersDirectlyInside)
{
    // The machine folder ends in a backslash on purpose, so a match must not depend on it.
    const GuiFolders gui{"C:\\VPN\\config\\", "C:\\Users\\ana\\OpenVPN\\config"};
    // A folder counts when it equals a GUI folder after case and trailing backslashes are folded,
    // or when it sits exactly one level inside one. config2 only shares a text prefix and
    // site\deep is two levels down, so neither counts.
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
}

// A machine where the installer records OpenVPN at its default place and a full bundle.
testing::FakeMachine Machine()
{
    testing::FakeMachine machine;
    machine.files[kExe] = "MZ";
    machine.folders.insert(kRoot + "\\config");
    machine.registry[kInstaller] = kRoot;
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    return machine;
}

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
    // Whether OpenVPN GUI is running does not change the outcome: the files and the Run value
    // stay, one warning is shown, and nothing is launched.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "OpenVPN GUI running" : "no OpenVPN GUI running");
        testing::FakeMachine machine = Machine();
        machine.registry[kInstaller + "config_dir"] = "E:\\perfis";
        machine.guiRunning = running;
        UnattendedOptions options;
        options.role = 3;
        options.servidor = "vpn.example.org";
        Platform platform = machine.platform();
        // The run is incomplete, not done, because the profile sits where the GUI does not look.
        EXPECT_EQ(kExitIncomplete, RunUnattended(options, platform, {}));

        EXPECT_TRUE(machine.files.count(kRoot + "\\config\\cliente3.ovpn"));
        EXPECT_EQ("\"" + kExe + "\" --connect cliente3.ovpn",
                  machine.registry["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
        ASSERT_EQ(1u, machine.shown.size());
        EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
        EXPECT_EQ(kElsewhereText, machine.shown[0].text);
        // No journal entry starts with launch or run, so no connect is handed to OpenVPN GUI.
        for (const std::string& entry : machine.journal)
            EXPECT_FALSE(entry.starts_with("launch") || entry.starts_with("run")) << entry;
    }
}

TEST(UnlistedProfile, OneFolderIsNamedOnceWhenBothAreTheSame)
{
    // The two folders differ only in case and a trailing backslash, so E:\perfis is named once,
    // followed directly by the colon.
    const std::optional<std::string> text =
        UnlistedProfileText({"E:\\perfis", "e:\\perfis\\"}, "C:\\VPN\\config", "server.ovpn");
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
    // With {false, true} as the last argument, the same unlisted setup ends with kExitDone.
    EXPECT_EQ(kExitDone, RunUnattended(options, platform, {false, true}));
}

}  // namespace
}  // namespace prumo
