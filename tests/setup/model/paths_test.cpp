/*
 * Tests the path helpers. RootOfExecutable takes the folder holding the executable and returns
 * that folder's parent. It returns an empty root when the folder is itself a drive or share root,
 * and throws SetupError with a fixed text for a bad folder. FileNamePart is tested alongside it.
 * So are SamePathText and FoldedPath, which must agree, and DefaultErrorText. RootOfExecutable
 * gets a testing::FakeMachine so that making a folder absolute can succeed or, in one test, fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "ports/fake_machine.h"
#include "setup/model/paths.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"

namespace prumo {
namespace {

struct RootCase {
    const char* name;
    std::string executable;
    std::string root;   // expected, when no error
    // With nullptr the call must succeed and return root; otherwise root is ignored and the thrown
    // SetupError text must equal this.
    const char* error;  // expected text, or nullptr
};

class RootOfExecutableTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootOfExecutableTest, DerivesTheInstallationRoot)
{
    const RootCase& c = GetParam();
    testing::FakeMachine machine;
    if (c.error) {
        try {
            RootOfExecutable(c.executable, machine);
            FAIL() << "no error for " << c.executable;
        } catch (const SetupError& e) {
            EXPECT_STREQ(c.error, e.what());
        }
    } else {
        EXPECT_EQ(c.root, RootOfExecutable(c.executable, machine));
    }
}

// Of248Units adds one more letter to this run to push the folder one unit past the limit.
const std::string k247(247 - 3, 'a');

// Builds folder names from multi-byte letters, so the length limit is seen to count UTF-16 units
// rather than bytes.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}  // "C:\" + 244 letters: a folder of 247 units

// C:\VPN\bin/openvpn-gui.exe sits in the folder C:\VPN, because a forward slash stays part of the
// name, so its root is C:\. The long-form prefix lifts the length limit, so a 260-letter folder
// passes. With 200 two-byte letters the folder is 3 + 200 = 203 units and passes. With 123
// four-byte letters it is 3 + 246 = 249 units, over 247. A second colon, a missing backslash, a
// blank folder and control, quote, angle or pipe characters each raise their own message.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootOfExecutableTest,
    ::testing::Values(
        RootCase{"DefaultInstallation", "C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe",
                 "C:\\Program Files\\OpenVPN", nullptr},
        RootCase{"ParentIsDriveRoot", "C:\\OpenVPN\\openvpn-gui.exe", "C:\\", nullptr},
        RootCase{"FolderIsDriveRoot", "C:\\openvpn-gui.exe", "", nullptr},
        RootCase{"DriveRelative", "D:OpenVPN\\bin\\openvpn-gui.exe", "D:\\OpenVPN", nullptr},
        RootCase{"NetworkShare", "\\\\server\\share\\dir\\openvpn-gui.exe", "\\\\server\\share", nullptr},
        RootCase{"ShareItself", "\\\\server\\share\\openvpn-gui.exe", "", nullptr},
        RootCase{"ForwardSlashIsNotAFolderDelimiter", "C:\\VPN\\bin/openvpn-gui.exe", "C:\\", nullptr},
        RootCase{"LongFormPrefix", "\\\\?\\C:\\" + std::string(260, 'b') + "\\bin\\openvpn-gui.exe",
                 "\\\\?\\C:\\" + std::string(260, 'b'), nullptr},
        RootCase{"LongFormDriveRoot", "\\\\?\\C:\\bin\\openvpn-gui.exe", "\\\\?\\C:\\", nullptr},
        RootCase{"Just247Units", "C:\\" + k247 + "\\openvpn-gui.exe", "C:\\", nullptr},
        RootCase{"Of248Units", "C:\\" + k247 + "a\\openvpn-gui.exe", "", "The specified path is too long"},
        // Lengths count UTF-16 units: "ç" is one unit (two bytes), a key emoji two (four bytes).
        RootCase{"AccentedLettersCountOnce", "C:\\" + Repeat("\xC3\xA7", 200) + "\\openvpn-gui.exe",
                 "C:\\", nullptr},
        RootCase{"AstralLettersCountTwice", "C:\\" + Repeat("\xF0\x9F\x94\x91", 123) + "\\openvpn-gui.exe",
                 "", "The specified path is too long"},
        RootCase{"ColonAfterDrive", "C:\\a:b\\openvpn-gui.exe", "", "The path format is not supported"},
        RootCase{"NameAfterDriveColon", "C:x:openvpn-gui.exe", "", "The path format is not supported"},
        RootCase{"NoFolderAtAll", "openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"BlankFolder", "  \\openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"ControlCharacter", "C:\\VPN\tbin\\openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"Quote", "C:\\\"VPN\"\\openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"LessThan", "C:\\a<b\\openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"GreaterThan", "C:\\a>b\\openvpn-gui.exe", "", "Invalid characters in path"},
        RootCase{"Pipe", "C:\\a|b\\openvpn-gui.exe", "", "Invalid characters in path"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RootOfExecutable, ChecksLengthBeforeFormatAndCharacters)
{
    testing::FakeMachine machine;
    // The folder is 3 + 250 + 2 = 255 units and holds a stray colon and a pipe, so it breaks all
    // three rules, yet only the length message may come out.
    const std::string bad = "C:\\" + std::string(250, 'a') + ":|\\openvpn-gui.exe";
    // The inner catch checks the text and rethrows, so EXPECT_THROW also sees a SetupError escape.
    EXPECT_THROW(
        {
            try {
                RootOfExecutable(bad, machine);
            } catch (const SetupError& e) {
                EXPECT_STREQ("The specified path is too long", e.what());
                throw;
            }
        },
        SetupError);
}

TEST(RootOfExecutable, ReportsTheSystemsTextWhenTheFolderCannotBeMadeAbsolute)
{
    // Makes the full-path step fail with system error 123; its text must reach the caller
    // unchanged as the SetupError message.
    struct Refusing : testing::FakeMachine {
        SystemError FullFolderPath(const std::string&, std::string&) override
        {
            return {123, "The filename, directory name, or volume label syntax is incorrect."};
        }
    } machine;
    try {
        RootOfExecutable("C:\\VPN\\bin\\openvpn-gui.exe", machine);
        FAIL();
    } catch (const SetupError& e) {
        EXPECT_STREQ("The filename, directory name, or volume label syntax is incorrect.", e.what());
    }
}

TEST(FileNamePart, IsWhatFollowsTheLastBackslashOrColon)
{
    // Only a backslash or a colon ends the folder part: a forward slash stays in the name, and a
    // trailing backslash leaves an empty name.
    EXPECT_EQ("openvpn-gui.exe", FileNamePart("C:\\VPN\\bin\\openvpn-gui.exe"));
    EXPECT_EQ("openvpn-gui.exe", FileNamePart("C:openvpn-gui.exe"));
    EXPECT_EQ("bin/openvpn-gui.exe", FileNamePart("C:\\VPN\\bin/openvpn-gui.exe"));
    EXPECT_EQ("", FileNamePart("C:\\VPN\\openvpn-gui.exe\\"));
}

// Paths compare as the file system compares names: each letter's simple upper case, beyond
// ASCII too; nothing else is folded.
TEST(SamePathText, FoldsCaseAsTheFileSystemDoes)
{
    // Folding reaches Latin, Greek and Cyrillic letters, but an accent is never dropped, a
    // trailing backslash still makes paths differ, and a shorter path never matches a longer one.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"C:\\Users\\ana\\OpenVPN", "c:\\users\\ANA\\openvpn", true},
        {"C:\\Usuários\\José", "C:\\USUÁRIOS\\JOSÉ", true},
        {"D:\\Łódź\\ŒUVRE", "d:\\łódź\\œuvre", true},
        {"C:\\Παράδειγμα", "C:\\ΠΑΡΆΔΕΙΓΜΑ", true},
        {"C:\\Пример", "C:\\ПРИМЕР", true},
        {"C:\\Usuarios", "C:\\Usuários", false},
        {"C:\\VPN\\config", "C:\\VPN\\config\\", false},
        {"C:\\VPN\\config", "C:\\VPN\\confi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(c.same, SamePathText(c.a, c.b));
        // FoldedPath must give equal keys exactly when SamePathText calls two paths the same.
        EXPECT_EQ(c.same, FoldedPath(c.a) == FoldedPath(c.b));
    }
}

TEST(DefaultErrorText, AddsAFullStopOnlyAfterCharactersBeyondIt)
{
    // A stop is added after a final letter, as in "found", "server.ovpn" and "Configuração". Text
    // already ending in a stop, a quote or a hyphen, and empty text, come back unchanged.
    EXPECT_EQ("Resource 7 not found.", DefaultErrorText("Resource 7 not found"));
    EXPECT_EQ("Access is denied.", DefaultErrorText("Access is denied."));
    EXPECT_EQ("Failed to set data for 'OpenVPN'", DefaultErrorText("Failed to set data for 'OpenVPN'"));
    EXPECT_EQ("Invalid file name - C:\\a\\config\\server.ovpn.",
              DefaultErrorText("Invalid file name - C:\\a\\config\\server.ovpn"));
    EXPECT_EQ("Configuração.", DefaultErrorText("Configuração"));
    EXPECT_EQ("-", DefaultErrorText("-"));
    EXPECT_EQ("", DefaultErrorText(""));
}

}  // namespace
}  // namespace prumo
