// What another account can plant never reaches the administrator: paths read from data others
// write are never opened, folders others may change are not used, and spellings of the same file
// are the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ports/fake_machine.h"
#include "setup/commands/health.h"
#include "setup/commands/save.h"
#include "setup/commands/unattended.h"
#include "setup/model/installation.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

using M = testing::FakeMachine;

const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kConfig = kRoot + "\\config";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
constexpr std::size_t kCliente3 = 3;

M Machine() { return M::WithInstallation(kRoot); }

UnattendedOptions Cliente3()
{
    UnattendedOptions options;
    options.role = kCliente3;
    options.servidor = "vpn.example.org";
    return options;
}

// A path whose opening would reach another host (a share, a mapped drive) or a device or pipe.
bool ReachesOutside(const std::string& path)
{
    return path.starts_with("\\\\") || path.starts_with("Z:") || path.find("\\CON") != std::string::npos;
}

// Run values the person at the desktop (or anyone able to write the machine's Run key) may have
// written, naming OpenVPN GUI on a share, through the long form of a share, on a mapped drive, as
// a pipe or as a device.
void PlantRunValues(M& machine)
{
    machine.networkDrives = {'Z'};
    machine.registry["HKCU\\" + kRun + "OpenVPN-GUI"] = "\"\\\\host\\share\\openvpn-gui.exe\"";
    machine.registry["HKCU\\" + kRun + "Updater"] = "\"\\\\?\\UNC\\host\\share\\bin\\openvpn-gui.exe\" --connect cliente3.ovpn";
    machine.registry["HKLM\\" + kRun + "OpenVPN-GUI"] = "\"\\\\.\\pipe\\openvpn-gui.exe\"";
    machine.registry["HKLM32\\" + kRun + "OpenVPN"] = "\"Z:\\OpenVPN\\bin\\openvpn-gui.exe\" --connect cliente3.ovpn";
    machine.registry["HKLM\\" + kRun + "Console"] = "\"C:\\Users\\Public\\CON\\openvpn-gui.exe\"";
}

TEST(OthersData, RunValuesNamingSharesDevicesOrPipesAreNeverOpened)
{
    M machine = Machine();
    PlantRunValues(machine);
    const std::map<std::string, std::string> planted = machine.registry;
    Platform platform = machine.platform();

    EXPECT_EQ(kExitDone, RunUnattended(Cliente3(), platform, {}));
    UnattendedOptions check;
    check.dias = 30;
    RunUnattendedCheck(check, platform, {});
    EXPECT_EQ(kExitDone, RunUnattendedRemoval({}, platform));

    for (const std::string& path : machine.opened)
        EXPECT_FALSE(ReachesOutside(path)) << "opened " << path;
    // None of them is this OpenVPN GUI: each is left as it was.
    for (const auto& [value, data] : planted)
        EXPECT_EQ(data, machine.registry[value]) << value;
}

// A folder the save writes keys to, reads the bundle from or starts OpenVPN GUI from, that others
// than administrators may change, stops the save before anything changes, naming the folder and
// the account.
TEST(OthersData, AFolderOthersMayChangeStopsTheSave)
{
    const Trustee users{"S-1-5-11", "NT AUTHORITY\\Authenticated Users"};
    struct Case {
        std::string folder;
        const char* what;
    };
    for (const Case& c : {Case{kConfig, texts::kFolderConfig}, Case{kRoot + "\\bin", texts::kFolderGuiProgram},
                          Case{"C:\\Prumo\\credenciais", texts::kFolderBundle}}) {
        SCOPED_TRACE(c.folder);
        M machine = Machine();
        Security open = M::AdministratorsOnly();
        open.entries.push_back({users, true, false, 0x1301BF});  // Modify, inherited from a data drive's root
        machine.security[c.folder] = open;
        const auto files = machine.files;
        const auto registry = machine.registry;
        Platform platform = machine.platform();
        EXPECT_EQ(kExitFailed, RunUnattended(Cliente3(), platform, {}));
        EXPECT_EQ(files, machine.files);
        EXPECT_EQ(registry, machine.registry);
        ASSERT_FALSE(machine.shown.empty());
        EXPECT_EQ(FillIn(texts::kFolderNotTrusted,
                         {c.folder, c.what, FillIn(texts::kFolderWritableBy, {"NT AUTHORITY\\Authenticated Users (S-1-5-11)"})}),
                  machine.shown.front().text);
    }
}

// An OpenVPN GUI named by its short (8.3) path is the same file: the log-on command names it by
// its long path, and a journal of Prumo's own that names it either way is Prumo's.
TEST(OthersData, ShortNamesAreTheSameFile)
{
    M machine = Machine();
    machine.folders.insert("C:\\Program Files");
    machine.shortNames["C:\\PROGRA~1"] = "C:\\Program Files";
    // The installer registered OpenVPN GUI by its short path.
    machine.registry["HKCU\\" + kRun + "OpenVPN-GUI"] = "C:\\PROGRA~1\\OpenVPN\\bin\\openvpn-gui.exe";
    UnattendedOptions options = Cliente3();
    options.openvpn = "C:\\PROGRA~1\\OpenVPN\\bin\\openvpn-gui.exe";

    // Killed while its targets change: the next save finds its own journal, whose Run value
    // names the program by its short path, and puts the set right.
    machine.killAfterChanges = 8;
    {
        SetupState state = UnattendedState(options, machine, machine, {});
        Platform platform = machine.platform();
        EXPECT_THROW(Save(state, platform), testing::Killed);
    }
    machine.killAfterChanges.reset();
    machine.changes = 0;
    machine.killed = false;
    machine.shown.clear();
    ASSERT_TRUE(machine.files.count(kConfig + "\\Prumo.journal"));

    Platform platform = machine.platform();
    EXPECT_EQ(kExitDone, RunUnattended(options, platform, {}));
    const std::string command = "\"" + kExe + "\" --connect cliente3.ovpn";
    EXPECT_EQ(command, machine.registry["HKCU\\" + kRun + "OpenVPN"]);
    EXPECT_EQ(command, machine.registry["HKCU\\" + kRun + "OpenVPN-GUI"]);
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_TRUE(machine.shown.front().text.starts_with("Uma gravação anterior foi interrompida"))
        << machine.shown.front().text;
}

// A 32-bit OpenVPN on 64-bit Windows records itself in the registry's 32-bit view.
TEST(OthersData, AnInstallationRecordedInThe32BitViewIsFound)
{
    M machine;
    machine.registry["HKLM32\\SOFTWARE\\OpenVPN\\"] = "D:\\OpenVPN\\";
    machine.files["D:\\OpenVPN\\bin\\openvpn-gui.exe"] = "MZ";
    SetupState state;
    DetectDefaultInstallation(state, machine, machine);
    EXPECT_EQ("D:\\OpenVPN\\bin\\openvpn-gui.exe", state.executablePath);
    EXPECT_EQ("D:\\OpenVPN", state.installRoot);
}

}  // namespace
}  // namespace prumo
