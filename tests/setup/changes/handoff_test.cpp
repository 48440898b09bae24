/*
 * Drives HandOver, CompetingRunValues, DetectDefaultInstallation and the autostart command
 * builders against one FakeMachine per test. Each HandOver row primes the fake with whether the
 * GUI runs, when its window appears, its file version, a script of command results and an optional
 * launch fault. It then calls HandOver with the fake in all three port roles. The fake's journal
 * is read back: entries starting with "run " or "launch" give the commands in order, and "sleep "
 * entries give the total pause, which must stay within a fixed bound. The detection rows instead
 * prime registry values and files and read the resulting SetupState.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ports/fake_machine.h"
#include "setup/changes/autostart.h"
#include "setup/changes/handoff.h"
#include "setup/model/installation.h"
#include "setup/model/state.h"

namespace prumo {
namespace {

// Both the argument passed to HandOver and the prefix of every expected journal entry, so the
// journal text is compared against kRescan, kReconnect and kConnect exactly.
const std::string kExe = "C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe";
// Fields are status, exit code and system error; this builds a command that exited with the given
// code and no error, e.g. Exit(0) for a command the GUI accepted.
constexpr RunResult Exit(std::uint32_t code) { return {RunResult::Status::Exited, code, {}}; }
const RunResult kTimedOut{RunResult::Status::TimedOut, 0, {}};
// Carries a system error with its text, as when the process itself could not be created; the exit
// code field means nothing here.
const RunResult kNotStarted{RunResult::Status::NotStarted, 0, {2, "The system cannot find the file specified."}};

// Commands sent to a running GUI are journaled as "run" with their 35000 ms bound; the connect
// launch is journaled as "launch" with no bound. The profile name reaches the reconnect and the
// connect but not the rescan.
const std::string kRescan = "run " + kExe + "| --command rescan (35000 ms)";
const std::string kReconnect = "run " + kExe + "| --command reconnect cliente3.ovpn (35000 ms)";
const std::string kConnect = "launch " + kExe + "| --connect cliente3.ovpn";

struct HandOffCase {
    const char* name;
    bool running;
    // 0 means ready at the first look; 5 in AStartingInstanceIsWaitedFor still ends Connected
    // within the window wait.
    int readyAfter;  // looks at the window before it exists; -1 never
    std::optional<FileVersion> version;
    // Consumed one per "run" entry; when the script is empty the commands still succeed, as the
    // kNone rows ending Connected show.
    std::vector<RunResult> runs;
    bool launchFails;
    std::vector<std::string> commands;  // what was started, in order
    HandOffResult::Outcome outcome;
};

class HandOffTest : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(HandOffTest, StartsOrTellsTheRunningInstance)
{
    const HandOffCase& c = GetParam();
    testing::FakeMachine machine;
    machine.guiRunning = c.running;
    machine.readyAfter = c.readyAfter;
    machine.guiVersion = c.version;
    // Copied into the fake's queue, so a script longer than the commands sent leaves answers
    // unused.
    machine.runs.assign(c.runs.begin(), c.runs.end());
    // Only the launch step fails, and its system message must come back as result.reason.
    if (c.launchFails)
        machine.fault = testing::Fault{"launch", {2, "The system cannot find the file specified."}};

    // The fake stands in for all three ports HandOver takes, so every effect lands in the same
    // journal and clock.
    const HandOffResult result = HandOver(kExe, "cliente3.ovpn", machine, machine, machine);

    EXPECT_EQ(c.outcome, result.outcome);
    std::vector<std::string> commands;
    unsigned slept = 0;
    for (const std::string& entry : machine.journal) {
        if (entry.starts_with("run ") || entry.starts_with("launch"))
            commands.push_back(entry);
        if (entry.starts_with("sleep "))
            slept += static_cast<unsigned>(std::stoul(entry.substr(6)));
    }
    EXPECT_EQ(c.commands, commands);
    // Every wait is bounded: for the window, and for a "not ready" answer.
    EXPECT_LE(slept, kReadyWaitMs + kNotReadyRetryMs * 2);
    // A reason is only pinned down when the launch failed; other outcomes may carry any text.
    if (c.outcome == HandOffResult::Outcome::LaunchFailed) {
        EXPECT_EQ("The system cannot find the file specified.", result.reason);
    }
}

const std::vector<RunResult> kNone;
const FileVersion k1164{11, 64};
// Prefixes `times` not-ready exits to `then`: NotReady(2, {Exit(0), Exit(0)}) gives not-ready,
// not-ready, 0, 0, which the rescan uses up in three asks before the reconnect takes the last 0.
std::vector<RunResult> NotReady(int times, std::vector<RunResult> then)
{
    std::vector<RunResult> runs(static_cast<std::size_t>(times), Exit(kGuiNotReady));
    runs.insert(runs.end(), then.begin(), then.end());
    return runs;
}
// How many polls fit in the not-ready budget. NotReadyForTooLong expects one rescan more than
// this: the first ask plus one per poll. It then expects NotTaken, although kRetries + 5 not-ready
// answers were scripted.
const int kRetries = static_cast<int>(kNotReadyRetryMs / kPollMs);
using O = HandOffResult::Outcome;

// With no GUI running, the profile is launched with --connect. A ready GUI is rescanned, then told
// to reconnect, and one whose window never appears gets nothing. A version below 11.15 only gets
// the --connect launch and counts as NotTaken; 11.15 and an unreadable version take commands. Any
// failed, unanswered, timed-out or unstartable command ends the hand-off as NotTaken with no
// further commands.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffTest,
    ::testing::Values(
        HandOffCase{"NoInstanceIsStartedWithTheProfile", false, 0, k1164, kNone, false, {kConnect}, O::Connected},
        HandOffCase{"AFailedStartIsReported", false, 0, k1164, kNone, true, {kConnect}, O::LaunchFailed},
        HandOffCase{"ARunningInstanceRescansThenReconnects", true, 0, k1164, kNone, false, {kRescan, kReconnect},
                    O::Connected},
        HandOffCase{"AStartingInstanceIsWaitedFor", true, 5, k1164, kNone, false, {kRescan, kReconnect}, O::Connected},
        HandOffCase{"AnInstanceNeverReadyDoesNotTakeIt", true, -1, k1164, kNone, false, {}, O::NotTaken},
        HandOffCase{"NotReadyIsAskedAgain", true, 0, k1164, NotReady(2, {Exit(0), Exit(0)}), false,
                    {kRescan, kRescan, kRescan, kReconnect}, O::Connected},
        HandOffCase{"NotReadyForTooLong", true, 0, k1164, NotReady(kRetries + 5, {}), false,
                    std::vector<std::string>(static_cast<std::size_t>(kRetries + 1), kRescan), O::NotTaken},
        HandOffCase{"RescanFailed", true, 0, k1164, {Exit(kGuiFailed)}, false, {kRescan}, O::NotTaken},
        HandOffCase{"ReconnectNotAnswered", true, 0, k1164, {Exit(0), Exit(kGuiNoAnswer)}, false,
                    {kRescan, kReconnect}, O::NotTaken},
        HandOffCase{"NotReadyOnReconnectIsAskedAgain", true, 0, k1164, {Exit(0), Exit(kGuiNotReady), Exit(0)}, false,
                    {kRescan, kReconnect, kReconnect}, O::Connected},
        HandOffCase{"ACommandThatOutlivesItsBound", true, 0, k1164, {kTimedOut}, false, {kRescan}, O::NotTaken},
        HandOffCase{"ACommandThatCannotStart", true, 0, k1164, {kNotStarted}, false, {kRescan}, O::NotTaken},
        HandOffCase{"AnOlderGuiOnlyGetsConnectAndCannotBeSaidToTakeIt", true, 0, FileVersion{11, 14}, kNone, false,
                    {kConnect}, O::NotTaken},
        HandOffCase{"Version11_15TakesCommands", true, 0, FileVersion{11, 15}, kNone, false, {kRescan, kReconnect},
                    O::Connected},
        HandOffCase{"AnUnreadableVersionTakesCommands", true, 0, std::nullopt, kNone, false, {kRescan, kReconnect},
                    O::Connected}),
    [](const auto& row) { return std::string(row.param.name); });

// The log-on Run values that would race ours for the session.
struct CompetingCase {
    const char* name;
    // Run value data placed under the installer's value name in each row.
    std::string command;
    // Whether that value must be reported as competing.
    bool competing;
};

class CompetingRunValuesTest : public ::testing::TestWithParam<CompetingCase> {};

TEST_P(CompetingRunValuesTest, FindsOpenVpnGuiStartedWithNothingOrOneOfOurProfiles)
{
    const CompetingCase& c = GetParam();
    // The first value carries our own name and starts the GUI with a competing profile, yet must
    // never be reported; only the second, under the installer's name, varies by row.
    const std::vector<std::pair<std::string, std::string>> values{{"OpenVPN", "\"" + kExe + "\" --connect server.ovpn"},
                                                                  {"OpenVPN-GUI", c.command}};
    const std::vector<std::string> expected =
        c.competing ? std::vector<std::string>{"OpenVPN-GUI"} : std::vector<std::string>{};
    // The second argument is our own value's name, the third the executable the commands are
    // compared against.
    EXPECT_EQ(expected, CompetingRunValues(values, "OpenVPN", kExe));
}

// A value competes when it starts this executable, quoted or not, in any letter case and with
// trailing blanks. It must have either no arguments or --connect with the server profile or a
// client profile. Another profile, other switches, a bare --connect, another folder or a longer
// file name do not compete.
INSTANTIATE_TEST_SUITE_P(
    Commands, CompetingRunValuesTest,
    ::testing::Values(
        CompetingCase{"InstallersQuoted", "\"" + kExe + "\"", true},
        CompetingCase{"Unquoted", kExe, true},
        CompetingCase{"OtherCase", "\"C:\\PROGRAM FILES\\openvpn\\BIN\\OpenVPN-GUI.exe\"", true},
        CompetingCase{"TrailingSpace", "\"" + kExe + "\"  ", true},
        CompetingCase{"AnEarlierClient", "\"" + kExe + "\" --connect cliente7.ovpn", true},
        CompetingCase{"AnEarlierServerUnquoted", kExe + " --connect server.ovpn", true},
        CompetingCase{"AnEarlierClientInCapitals", "\"" + kExe + "\" --connect CLIENTE10.OVPN", true},
        CompetingCase{"AnotherProfile", "\"" + kExe + "\" --connect office.ovpn", false},
        CompetingCase{"OtherArguments", "\"" + kExe + "\" --silent_connection 1", false},
        CompetingCase{"ConnectWithoutProfile", "\"" + kExe + "\" --connect", false},
        CompetingCase{"AnotherGui", "\"D:\\Other\\bin\\openvpn-gui.exe\"", false},
        CompetingCase{"ALongerName", kExe + ".bak", false},
        CompetingCase{"AnotherProgram", "\"C:\\Windows\\notepad.exe\"", false},
        CompetingCase{"Empty", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Only the installer's value is aligned with ours: a value of another name is someone else's,
// whatever it starts.
TEST(CompetingRunValues, NamesOnlyTheInstallersValue)
{
    // Matching on the value name ignores case but is otherwise exact: "openvpn-gui" is reported,
    // while "OpenVPN GUI" and "Backup" are not, though all three start the same executable.
    const std::vector<std::pair<std::string, std::string>> values{{"OpenVPN GUI", "\"" + kExe + "\""},
                                                                  {"Backup", "\"" + kExe + "\" --connect cliente7.ovpn"},
                                                                  {"openvpn-gui", "\"" + kExe + "\""}};
    EXPECT_EQ(std::vector<std::string>{"openvpn-gui"}, CompetingRunValues(values, "OpenVPN", kExe));
}

TEST(CompetingRunValues, NeverNamesOurOwnValue)
{
    // Our own name in other letter case is still ours, so a value that would otherwise compete is
    // skipped.
    const std::vector<std::pair<std::string, std::string>> values{{"openvpn", "\"" + kExe + "\""}};
    EXPECT_TRUE(CompetingRunValues(values, "OpenVPN", kExe).empty());
}

// The installation is looked up where its installer recorded it, then at the default place.
struct DetectionCase {
    const char* name;
    std::optional<std::string> recorded;  // HKLM\SOFTWARE\OpenVPN default value
    std::vector<std::string> present;     // executables that exist
    std::string executable;               // what the path field shows ("" nothing found)
    // Expected install root, without a trailing backslash whatever the recorded value had.
    std::string root;
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, FindsTheInstallation)
{
    const DetectionCase& c = GetParam();
    testing::FakeMachine machine;
    // A key path ending in a backslash addresses the key's default value in the fake.
    if (c.recorded)
        machine.registry["HKLM\\SOFTWARE\\OpenVPN\\"] = *c.recorded;
    // Set in every row, yet no expected path or root comes from it.
    machine.registry["HKLM\\SOFTWARE\\OpenVPN\\config_dir"] = "D:\\ignored\\config";
    for (const std::string& exe : c.present)
        machine.files[exe] = "MZ";
    SetupState state;
    DetectDefaultInstallation(state, machine, machine);
    EXPECT_EQ(c.executable, state.executablePath);
    EXPECT_EQ(c.root, state.installRoot);
    // Browsing is offered exactly when no executable was found.
    EXPECT_EQ(c.executable.empty(), state.browseEnabled);
}

const std::string kD = "D:\\VPN\\bin\\openvpn-gui.exe";

// The recorded root plus bin\openvpn-gui.exe is tried first, with or without a trailing backslash,
// and wins over the default even when both exist. A missing file there, no record or an empty one
// falls back to the default folder. When neither place has the file, path and root stay empty.
INSTANTIATE_TEST_SUITE_P(
    Places, DetectionTest,
    ::testing::Values(
        DetectionCase{"RecordedFolder", "D:\\VPN\\", {kD, kExe}, kD, "D:\\VPN"},
        DetectionCase{"RecordedWithoutBackslash", "D:\\VPN", {kD}, kD, "D:\\VPN"},
        DetectionCase{"RecordedButMissing", "D:\\VPN\\", {kExe}, kExe, "C:\\Program Files\\OpenVPN"},
        DetectionCase{"NothingRecorded", std::nullopt, {kExe}, kExe, "C:\\Program Files\\OpenVPN"},
        DetectionCase{"RecordedEmpty", "", {kExe}, kExe, "C:\\Program Files\\OpenVPN"},
        DetectionCase{"NoneAnywhere", "D:\\VPN\\", {}, "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AutostartCommand, QuotesTheExecutableButNotTheLaunchParameters)
{
    // The path is quoted since it holds spaces, and the parameters follow unquoted; with the
    // server flag true the client name is ignored and server.ovpn is named.
    EXPECT_EQ("\"C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe\" --connect server.ovpn",
              AutostartCommand("C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe", true, "cliente7"));
    EXPECT_EQ("\"D:\\x\\openvpn-gui.exe\" --connect cliente7.ovpn",
              AutostartCommand("D:\\x\\openvpn-gui.exe", false, "cliente7"));
    // The parameters start with a space, so AutostartCommand is the quoted path followed directly
    // by them.
    EXPECT_EQ(" --connect server.ovpn", LaunchParameters(true, "cliente7"));
    EXPECT_EQ(" --connect cliente7.ovpn", LaunchParameters(false, "cliente7"));
}

// The "not ready" budget counts the time the commands took, not only the pauses between
// them: commands that each take seconds are not asked fifty times.
TEST(HandOffBudget, CountsTheTimeCommandsTake)
{
    testing::FakeMachine machine;
    machine.guiRunning = true;
    // Every command advances the fake clock by 2000 ms, and 100 not-ready answers outlast any
    // budget.
    machine.runMs = 2000;
    machine.runs.assign(100, Exit(kGuiNotReady));
    EXPECT_EQ(HandOffResult::Outcome::NotTaken, HandOver(kExe, "cliente3.ovpn", machine, machine, machine).outcome);
    // Three asks rather than kRetries + 1, because each two-second run is charged against the
    // not-ready budget.
    EXPECT_EQ(3, std::count(machine.journal.begin(), machine.journal.end(), kRescan));
    // The clock may overrun the budget by at most one command and one poll, the cost of the last
    // ask started while time remained.
    EXPECT_LE(machine.nowMs, kNotReadyRetryMs + machine.runMs + kPollMs);
}

}  // namespace
}  // namespace prumo
