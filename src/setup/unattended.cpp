/*
 * Runs the save without a window and turns its outcome into a process exit code, and builds the
 * usage text that lists each exit code with its meaning. RunUnattended checks the account first,
 * fills a SetupState the way the window would, saves it inside ToldFailures so any exception
 * becomes a shown error and kExitFailed, then logs a note naming the code. UnattendedConfigFolder
 * builds the same state separately, so a caller can learn the config folder before the save runs.
 * The exit meanings table is indexed by exit code, both by UsageText and by ResultNote.
 */
#include "unattended.h"

#include "errors.h"
#include "fill_in.h"
#include "installation.h"
#include "paths.h"
#include "state.h"
#include "texts.h"

namespace prumo {
namespace {

// The table is indexed by exit code, so it must hold one meaning for each code from 0 through
// kExitIncomplete.
static_assert(texts::kExitMeanings.size() == kExitIncomplete + 1, "every exit code has its meaning");

// Characters, not bytes, of UTF-8 text.
std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so each character counts
    // once by its lead byte: "é" as C3 A9 gives 1.
    for (char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// A usage line longer than the usage's other lines broken at its last space that fits; the
// rest goes on the next line, under the meaning.
std::string WrappedUsageLine(std::string_view line)
{
    constexpr std::size_t kWidth = 90;
    // Lines under 90 columns come back unchanged.
    if (Columns(line) < kWidth)
        return std::string(line);
    std::size_t cut = line.rfind(' ');
    // Walks back space by space until the text before the space is under 90 columns; a 120-column
    // line with spaces at 85 and 95 cuts at 85.
    while (cut != std::string_view::npos && cut > 0 && Columns(line.substr(0, cut)) >= kWidth)
        cut = line.rfind(' ', cut - 1);
    // With no usable space, or only one at the very start, the line stays whole even though it is
    // wider than 90.
    if (cut == std::string_view::npos || cut == 0)
        return std::string(line);
    // The rest after the space is wrapped again by recursion, each continuation indented by five
    // spaces.
    return std::string(line.substr(0, cut)) + "\n     " + WrappedUsageLine(line.substr(cut + 1));
}

int Run(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    // SYSTEM's own Run key starts nothing for the people who log on; the automatic service
    // needs no Run value.
    if (context.localSystem && !options.todos && !options.servico) {
        // This is refused before anything is detected or saved.
        platform.messages.Show(MessageKind::Warning, texts::kUsageNeedsTodos);
        return kExitUsage;
    }

    SetupState state = UnattendedState(options, platform, context);
    // An exception thrown while saving becomes a shown error and kExitFailed instead of leaving
    // the process.
    return ToldFailures(platform, [&] { return ExitCodeOf(Save(state, platform)); });
}

}  // namespace

std::string UsageText()
{
    std::string usage = texts::kUsage;
    // One line per exit code, in code order, after the fixed usage text.
    for (std::size_t code = 0; code < texts::kExitMeanings.size(); ++code)
        usage += WrappedUsageLine(FillIn(texts::kUsageExitCode, {std::to_string(code), texts::kExitMeanings[code]})) + "\n";
    return usage;
}

std::string ResultNote(int exitCode) { return ResultNote(exitCode, texts::kExitMeanings); }

std::string ResultNote(int exitCode, std::span<const char* const> meanings)
{
    const std::string code = std::to_string(exitCode);
    // Codes outside the table get the note without a meaning: 7 with five meanings gives
    // kNoteResult filled with "7".
    if (exitCode < 0 || static_cast<std::size_t>(exitCode) >= meanings.size())
        return FillIn(texts::kNoteResult, {code});
    return FillIn(texts::kNoteResultMeaning, {code, meanings[static_cast<std::size_t>(exitCode)]});
}

int ToldFailures(Platform& platform, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        platform.messages.Show(MessageKind::Error, DefaultErrorText(error.what()));
    } catch (...) {
        platform.messages.Show(MessageKind::Error, DefaultErrorText(texts::kUnexpectedFailure));
    }
    // Reached only after an exception was caught and shown.
    return kExitFailed;
}

int ExitCodeOf(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::Finished: return kExitDone;
    case SaveOutcome::Stopped: return kExitInvalid;
    case SaveOutcome::Incomplete: return kExitIncomplete;
    case SaveOutcome::Busy: return kExitFailed;
    }
    // Reached only for a value outside the four enumerators.
    return kExitFailed;
}

SetupState UnattendedState(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    SetupState state;
    // Detection comes first so that /openvpn can replace the detected executable path.
    DetectDefaultInstallation(state, platform.files, platform.registry);
    if (options.openvpn)
        state.executablePath = *options.openvpn;  // taken as a typed path: the installation follows it
    ChooseRole(state, options.role);
    state.serverAddress = options.servidor;
    state.port = options.porta;
    state.autostartHive = options.todos ? Hive::LocalMachine : Hive::CurrentUser;
    // In session 0 nobody would see the GUI, so it is not started.
    state.startGui = !context.serviceSession;
    state.runByService = options.servico;
    return state;
}

std::string UnattendedConfigFolder(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    SetupState state = UnattendedState(options, platform, context);
    try {
        UseTypedExecutable(state, platform.files);
    } catch (const SetupError&) {
        return {};  // the save says why
    }
    // A root that is not a full path gives an empty result, just as a failed typed executable
    // does.
    if (!IsFullPath(state.installRoot))
        return {};
    return state.installRoot + "\\config";
}

int RunUnattended(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    const int code = Run(options, platform, context);
    // Logged for every code, including the kExitUsage from the account check.
    platform.log.Note(ResultNote(code));
    return code;
}

}  // namespace prumo
