/*
 * Keeps the setup window's state in step with the user's choices and checks it before a save.
 * DetectDefaultInstallation tries the roots from InstallationCandidates in order. ChooseExecutable
 * and UseTypedExecutable derive s_caminho_conf from edCaminhoExe, and rootDerivedFrom records
 * which path that root came from. ValidateForSave reports the first problem SaveProblem finds as a
 * warning, or otherwise builds a Role from the state.
 */
#include "state.h"

#include <string_view>

#include "paths.h"
#include "machine.h"
#include "texts.h"

namespace prumo {
namespace {

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number from 1 to 65535 in ASCII digits. Anything else could smuggle arguments or
// directives into the profile.
bool IsValidPort(std::string_view text)
{
    // Spaces at either end are dropped, so a padded 8899 passes, but an inner space fails the
    // digit test.
    text = TrimSpaces(text);
    if (text.empty())
        return false;
    unsigned long value = 0;
    for (char c : text) {
        if (!IsAsciiDigit(c))
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // The value is checked after each digit, so 65536 fails at its last digit and a long run
        // of digits cannot overflow.
        if (value > 65535)
            return false;
    }
    // Zero in any spelling, such as 0 or 000, is refused.
    return value >= 1;
}

// A host name, an IPv4 or an IPv6 literal: letters, digits and . - _ : only.
bool IsValidAddress(std::string_view text)
{
    text = TrimSpaces(text);
    if (text.empty() || text.size() > 253)
        return false;
    for (char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !IsAsciiDigit(c) && c != '.' && c != '-' && c != '_' && c != ':')
            return false;
    }
    return true;
}

// No Windows file name holds a double quote or a control character; in the log-on command
// they could close the quoted path and start another program.
bool IsPlainPath(std::string_view path)
{
    for (char c : path) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> InstallationCandidates(Registry& registry)
{
    std::vector<std::string> roots;
    // Only values with an empty name count. A value made only of backslashes is skipped once its
    // trailing backslashes are stripped.
    for (const auto& [name, folder] : registry.ReadStrings(Hive::LocalMachine, texts::kInstallerKey)) {
        std::string_view root = folder;
        while (root.ends_with('\\'))
            root.remove_suffix(1);
        if (name.empty() && !root.empty())
            roots.emplace_back(root);
    }
    // The built-in root comes last, so every root the registry names is tried first; it may repeat
    // one of them.
    roots.emplace_back(texts::kDefaultRoot);
    return roots;
}

void DetectDefaultInstallation(SetupState& state, FileSystem& files, Registry& registry)
{
    // These are cleared first. If no installation is found they stay empty, while the executable
    // field and the browse button keep their earlier state.
    state.s_caminho_conf.clear();
    state.s_idCliente.clear();
    for (const std::string& root : InstallationCandidates(registry)) {
        const std::string executable = root + texts::kBinFolder + "\\" + texts::kExecutableName;
        if (!files.FileExists(executable))
            continue;
        state.edCaminhoExe = executable;
        state.browseEnabled = false;
        state.s_caminho_conf = root;
        // Recording the source path lets UseTypedExecutable skip recomputing the root until the
        // field's text changes.
        state.rootDerivedFrom = executable;
        return;
    }
}

void ChooseRole(SetupState& state, std::optional<std::size_t> clicked)
{
    // An index past kRoleOptions is ignored and the earlier choice stays. With no click, only the
    // visibility of the address field is refreshed.
    if (clicked && *clicked < kRoleOptions.size())
        state.checked = clicked;
    if (state.ServerChecked()) {
        state.addressVisible = false;
        return;
    }
    state.addressVisible = true;
    // The tag and client id change only on a real click on a client option, so a refresh without a
    // click keeps the current ones.
    if (clicked && *clicked != kServerOption && *clicked < kRoleOptions.size()) {
        const RoleOption& option = kRoleOptions[*clicked];
        state.i_tag = option.tag;
        state.s_idCliente = AsciiLower(option.caption);
    }
}

void ChooseExecutable(SetupState& state, const std::string& chosen, FileSystem& files)
{
    state.edCaminhoExe = chosen;
    state.s_caminho_conf = RootOfExecutable(state.edCaminhoExe, files);
    state.rootDerivedFrom = state.edCaminhoExe;
}

void UseTypedExecutable(SetupState& state, FileSystem& files)
{
    // If the text is unchanged, s_caminho_conf already belongs to this path and the file system is
    // not asked again.
    if (state.edCaminhoExe == state.rootDerivedFrom)
        return;
    state.s_caminho_conf = RootOfExecutable(state.edCaminhoExe, files);
    state.rootDerivedFrom = state.edCaminhoExe;
}

const char* SaveProblem(const SetupState& state, FileSystem& files)
{
    // A server needs only the executable and the port; a client also needs an address and a client
    // id.
    const bool filled = !state.edCaminhoExe.empty() && !state.edPorta.empty() &&
                        (state.ServerChecked() || (!state.edIP.empty() && !state.s_idCliente.empty()));
    if (!filled)
        return texts::kFillEverything;
    // The checks run in this order and the first failure is returned, so an empty field is
    // reported before a wrong name or port.
    if (FileNamePart(state.edCaminhoExe) != texts::kExecutableName || !IsPlainPath(state.edCaminhoExe))
        return texts::kWrongExecutable;
    if (!IsValidPort(state.edPorta))
        return texts::kBadPort;
    if (!state.ServerChecked() && !IsValidAddress(state.edIP))
        return texts::kBadAddress;
    // The executable is started at every log-on and by the save: it must be a program that
    // is there, named by a full path no matter which folder is current.
    if (!IsFullPath(state.edCaminhoExe) || Utf16Length(state.edCaminhoExe) > kMaxPath ||
        !files.FileExists(state.edCaminhoExe))
        return texts::kExecutableNotFound;
    return nullptr;
}

std::optional<Role> ValidateForSave(const SetupState& state, FileSystem& files, MessageBoxes& messages)
{
    if (const char* problem = SaveProblem(state, files)) {
        messages.Show(MessageKind::Warning, problem);
        return std::nullopt;
    }
    if (state.ServerChecked())
        return Role{true, {}, 0};
    return Role{false, state.s_idCliente, state.i_tag};
}

}  // namespace prumo
