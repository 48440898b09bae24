/*
 * Turns command-line switches into the same save, removal and health check the window runs, and
 * maps what they return to exit codes for a deployment tool. Run fills a SetupState through
 * UnattendedState and hands it to Save. RunRemoval and RunUnattendedCheck first vet /openvpn with
 * OpenVpnSwitchNamesAnInstallation. Every path runs inside ToldFailures, so a throw becomes an
 * error message and kExitFailed. The save and removal paths end by logging ResultNote. UsageText
 * builds the help from the exit-code meaning tables.
 */
#include "unattended.h"

#include "health.h"
#include "remove.h"
#include "setup/model/installation.h"
#include "setup/model/paths.h"
#include "setup/model/state.h"
#include "setup/text/errors.h"
#include "setup/text/program_version.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// The exit codes run from 0 to kExitIncomplete without gaps, so the table needs exactly one
// meaning per code; ResultNote and UsageText index it by the code.
static_assert(texts::kExitMeanings.size() == kExitIncomplete + 1, "every exit code has its meaning");

// Characters, not bytes, of UTF-8 text.
std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
    // as one column.
    for (char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// A usage line longer than the usage's other lines broken at its last space that fits; the
// rest goes on the next line, under the meaning.
std::string WrappedUsageLine(std::string_view line)
{
    // A line of 90 columns or more is cut; a shorter one is returned unchanged.
    constexpr std::size_t kWidth = 90;
    if (Columns(line) < kWidth)
        return std::string(line);
    std::size_t cut = line.rfind(' ');
    // Steps back one space at a time until the text before the space is under 90 columns. For
    // example, a 120-column line with spaces at 85 and 95 is cut at 85.
    while (cut != std::string_view::npos && cut > 0 && Columns(line.substr(0, cut)) >= kWidth)
        cut = line.rfind(' ', cut - 1);
    // With no space, or only a leading one, there is nowhere to cut, so the line stays whole and
    // over width.
    if (cut == std::string_view::npos || cut == 0)
        return std::string(line);
    // The rest is wrapped again, so a very long line becomes several lines, each continuation
    // indented five spaces.
    return std::string(line.substr(0, cut)) + "\n     " + WrappedUsageLine(line.substr(cut + 1));
}

int Run(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    // SYSTEM's own Run key starts nothing for the people who log on; the automatic service
    // needs no Run value.
    if (context.localSystem && !options.todos && !options.servico) {
        platform.messages.Show(MessageKind::Warning, texts::kUsageNeedsTodos);
        return kExitUsage;
    }

    // All validation happens inside Save; a SetupError it throws is turned by ToldFailures into an
    // error message and kExitFailed.
    SetupState state = UnattendedState(options, platform.files, platform.registry, context);
    return ToldFailures(platform.messages, [&] { return ExitCodeOf(Save(state, platform)); });
}

// Whether /openvpn, when given, names an openvpn-gui.exe with an installation around it; the
// warning is shown when not.
bool OpenVpnSwitchNamesAnInstallation(const UnattendedOptions& options, Platform& platform)
{
    // Without /openvpn the removal or check finds the installation itself, so there is nothing to
    // vet.
    if (!options.openvpn)
        return true;
    // The same rule as a save's: the name exactly as OpenVPN's installer writes it.
    if (FileNamePart(*options.openvpn) != kExecutableName) {
        platform.messages.Show(MessageKind::Warning, texts::kWrongExecutable);
        return false;
    }
    // An executable at the root of a drive or share has no installation around it.
    if (!IsFullPath(RootOfExecutable(*options.openvpn, platform.files))) {
        platform.messages.Show(MessageKind::Warning, texts::kNoInstallationRoot);
        return false;
    }
    return true;
}

int RunRemoval(const UnattendedOptions& options, Platform& platform)
{
    if (!OpenVpnSwitchNamesAnInstallation(options, platform))
        return kExitInvalid;
    const std::optional<RemovalTarget> target =
        FindRemovalTarget(options.openvpn, platform.files, platform.registry, platform.log);
    // When no installation is found there is nothing to remove, and that counts as done.
    if (!target)
        return kExitDone;
    platform.log.Note(FillIn(texts::kNoteRemoveFrom, {target->executable, target->root}));
    switch (RemoveRole(*target, platform)) {
    case RemovalOutcome::NothingFound:
    case RemovalOutcome::Removed: return kExitDone;
    case RemovalOutcome::Incomplete: return kExitIncomplete;
    // Busy means another save held the folder too long; it is reported as a plain failure.
    case RemovalOutcome::Busy: return kExitFailed;
    }
    return kExitFailed;  // not reached: every outcome returns
}

}  // namespace

std::string UsageText()
{
    std::string usage = texts::kUsage;
    for (std::size_t code = 0; code < texts::kExitMeanings.size(); ++code)
        usage += WrappedUsageLine(FillIn(texts::kUsageExitCode, {std::to_string(code), texts::kExitMeanings[code]})) + "\n";
    usage += texts::kUsageCheckExitCodes;
    for (std::size_t code = 0; code < texts::kCheckExitMeanings.size(); ++code) {
        // A check exit code with an empty meaning is left out of the usage, so the listed codes
        // may have gaps.
        if (*texts::kCheckExitMeanings[code] != '\0')
            usage += WrappedUsageLine(FillIn(texts::kUsageExitCode,
                                             {std::to_string(code), texts::kCheckExitMeanings[code]})) +
                     "\n";
    }
    return usage + "\n" + VersionLine(kProgramVersion, kProgramCommit) + "\n";
}

std::string VersionLine(std::string_view version, std::string_view commit)
{
    if (commit.empty())
        return FillIn(texts::kUsageVersionNoCommit, {version});
    return FillIn(texts::kUsageVersion, {version, commit});
}

std::string ResultNote(int exitCode) { return ResultNote(exitCode, texts::kExitMeanings); }

std::string ResultNote(int exitCode, std::span<const char* const> meanings)
{
    const std::string code = std::to_string(exitCode);
    // A code outside the table, including a negative one, gets the plain note with just the
    // number.
    if (exitCode < 0 || static_cast<std::size_t>(exitCode) >= meanings.size())
        return FillIn(texts::kNoteResult, {code});
    return FillIn(texts::kNoteResultMeaning, {code, meanings[static_cast<std::size_t>(exitCode)]});
}

int ToldFailures(MessageBoxes& messages, const std::function<int()>& body)
{
    // The first handler takes SetupError and any other std::exception by its what() text; the
    // second takes any other thrown type, so the run still ends with a message and kExitFailed.
    try {
        return body();
    } catch (const std::exception& error) {
        messages.Show(MessageKind::Error, DefaultErrorText(error.what()));
    } catch (...) {
        messages.Show(MessageKind::Error, DefaultErrorText(texts::kUnexpectedFailure));
    }
    return kExitFailed;
}

int ExitCodeOf(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::Finished: return kExitDone;
    // Stopped means a warning already explained the input, so the code is kExitInvalid; Busy and
    // Refused both become kExitFailed.
    case SaveOutcome::Stopped: return kExitInvalid;
    case SaveOutcome::Incomplete: return kExitIncomplete;
    case SaveOutcome::Busy:
    case SaveOutcome::Refused: return kExitFailed;
    }
    return kExitFailed;
}

SetupState UnattendedState(const UnattendedOptions& options, FileSystem& files, Registry& registry,
                           const RunContext& context)
{
    SetupState state;
    DetectDefaultInstallation(state, files, registry);
    if (options.openvpn)
        state.executablePath = *options.openvpn;  // taken as a typed path: the installation follows it
    ChooseRole(state, options.role);
    state.serverAddress = options.servidor;
    state.port = options.porta;
    state.autostartHive = options.todos ? Hive::LocalMachine : Hive::CurrentUser;
    // In a service session no GUI is launched after the save.
    state.startGui = !context.serviceSession;
    state.runByService = options.servico;
    return state;
}

std::string UnattendedConfigFolder(const UnattendedOptions& options, FileSystem& files, Registry& registry,
                                   const RunContext& context)
{
    SetupState state = UnattendedState(options, files, registry, context);
    try {
        UseTypedExecutable(state, files);
    } catch (const SetupError&) {
        return {};  // the save says why
    }
    // A root that is not a full path, an empty one for example, also means the save would stop.
    // Otherwise a root of C:\Program Files\OpenVPN gives C:\Program Files\OpenVPN\config.
    if (!IsFullPath(state.installRoot))
        return {};
    return state.installRoot + "\\config";
}

int RunUnattended(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    // Run wraps the save in ToldFailures itself, so the result note is logged even when the save
    // threw.
    const int code = Run(options, platform, context);
    platform.log.Note(ResultNote(code));
    return code;
}

int RunUnattendedRemoval(const UnattendedOptions& options, Platform& platform)
{
    const int code = ToldFailures(platform.messages, [&] { return RunRemoval(options, platform); });
    // The removal's exit code is described from its own meanings table, not the save's.
    platform.log.Note(ResultNote(code, texts::kRemoveExitMeanings));
    return code;
}

int RunUnattendedCheck(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    return ToldFailures(platform.messages, [&]() -> int {
        // Here a bad /openvpn is a usage error (1), whereas the removal returns kExitInvalid for
        // it.
        if (!OpenVpnSwitchNamesAnInstallation(options, platform))
            return kExitUsage;
        // Each check line is logged before the exit code is chosen; unlike the save and removal,
        // no result note follows.
        const HealthReport report = CheckHealth(options.openvpn, options.dias, platform, context);
        for (const CheckLine& line : report.lines)
            platform.log.Note(CheckLineText(line));
        return HealthExitCode(report);
    });
}

}  // namespace prumo
